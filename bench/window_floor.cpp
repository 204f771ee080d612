// The floors of the real window: the least a WebKitGTK program does for what helvo shows.
//
// First frame (no argument): a 1200 × 800 window, a web view, a page whose one call is answered at once on the main
// thread and which then fills the window in the colour helvo's frame shows at its sidebar. Nothing else is loaded or
// started. bench/page/page_bench.mjs times it from exec to that colour in the window's pixels, beside helvo itself.
//
// Second view (--second-view): the same window shows a page that, on a click anywhere, asks its host for a second
// view; the host opens a second 1200 × 800 window, centred, titled "Rapor — taban", with a web view of its own in
// the same process (a web process of its own, as every helvo window has), whose page asks the host once for a
// patient's name and a small table and draws them. bench/page/report_window_bench.mjs times it from the click to
// the name in that window's pixels, beside helvo's report window. Closing the second window leaves the first.
//
// It runs until its first window is closed or it is ended.
//
//   build/bench/bench_window_floor [--second-view]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>

namespace {

constexpr const char* first_frame_html = R"HTML(<!doctype html><html><body style="margin:0;background:#f3f5f7"><script>
window.webkit.messageHandlers.invoke.postMessage('{"cmd":"ready","args":{}}').then(() => {
  document.body.style.background = '#eaeef1';
});
</script></body></html>)HTML";

constexpr const char* opener_html = R"HTML(<!doctype html><html><body style="margin:0;background:#eaeef1;height:100vh">
<script>
document.body.addEventListener('click', () => window.webkit.messageHandlers.invoke.postMessage('{"cmd":"open"}'));
</script></body></html>)HTML";

// The second view's page: one call for its data, then a name and a table, in the page's generic sans-serif face.
constexpr const char* second_view_html = R"HTML(<!doctype html><html><head><meta charset="utf-8"><style>
body { margin: 0; padding: 24px 32px; font: 15px sans-serif; color: #1d2730; background: #fff; }
h2 { margin: 0 0 16px; font-size: 22px; }
td, th { padding: 4px 12px; border-bottom: 1px solid #dde3e8; text-align: left; }
</style></head><body><script>
window.webkit.messageHandlers.invoke.postMessage('{"cmd":"report"}').then((text) => {
  const data = JSON.parse(text);
  const h2 = document.createElement('h2');
  h2.textContent = data.name;
  const table = document.createElement('table');
  for (const row of data.rows) {
    const tr = table.insertRow();
    for (const cell of row) tr.insertCell().textContent = cell;
  }
  document.body.append(h2, table);
});
</script></body></html>)HTML";

constexpr const char* report_answer =
    R"({"name":"Ayten Kaya","rows":[["CRP","48,2","mg/L","0-5"],["WBC","14,1","10^3/µL","4-10"],)"
    R"(["PLT","212","10^3/µL","150-400"],["Kreatinin","1,4","mg/dL","0,5-1,2"],["ALT","35","U/L","0-40"]]})";

gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer);

// A window with a web view whose script messages "invoke" are answered by answer().
GtkWidget* open_window(const char* title, const char* html, bool centred) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::invoke", G_CALLBACK(&answer), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "invoke", nullptr);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
    g_object_unref(content);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    if (centred) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html, "helvo-floor://localhost/");
    gtk_widget_show_all(window);
    return window;
}

gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    gchar* text = jsc_value_to_string(message);
    const bool open = std::strstr(text, "\"open\"") != nullptr;
    const bool report = std::strstr(text, "\"report\"") != nullptr;
    g_free(text);
    if (open) open_window("Rapor — taban", second_view_html, true);
    JSCValue* value =
        jsc_value_new_string(jsc_value_get_context(message), report ? report_answer : R"({"ok":true,"value":null})");
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const bool second_view = argc > 1 && std::strcmp(argv[1], "--second-view") == 0;
    GtkWidget* window = open_window("Helvo", second_view ? opener_html : first_frame_html, false);
    g_signal_connect(window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);
    gtk_main();
    return 0;
}
