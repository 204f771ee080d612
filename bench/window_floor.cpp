// The floor of the real window's first frame: the least a WebKitGTK program does to show a page that calls its
// host once and paints after the answer. A 1200 × 800 window, a web view, a page whose one call is answered at
// once on the main thread and which then fills the window in the colour helvo's frame shows at its sidebar.
// Nothing else is loaded or started. bench/page/page_bench.mjs times it from exec to that colour in the window's
// pixels, beside helvo itself; it runs until it is ended.
//
//   build/bench/bench_window_floor
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* page_html = R"HTML(<!doctype html><html><body style="margin:0;background:#f3f5f7"><script>
window.webkit.messageHandlers.invoke.postMessage('{"cmd":"ready","args":{}}').then(() => {
  document.body.style.background = '#eaeef1';
});
</script></body></html>)HTML";

gboolean answer(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), R"({"ok":true,"value":null})");
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-with-reply-received::invoke", G_CALLBACK(&answer), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "invoke", nullptr);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Helvo");
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page_html, "helvo-floor://localhost/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
