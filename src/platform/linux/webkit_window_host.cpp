// The window host on Linux: GTK 3 windows with a WebKitGTK web view each. The page is served from the asset
// table under the custom scheme "helvo" (registered secure and CORS-enabled); `invoke` calls arrive through a
// script-message handler with reply in the bridge's own script world; events go in by evaluating script in that
// world. Everything here runs on the GTK main thread; answers and events from other threads are posted to it.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fmt/format.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "asset_server.h"
#include "common/json.h"
#include "page_tokens_css.h"
#include "platform/cloud_standin_route.h"
#include "platform/font_stacks.h"
#include "platform/input_order.h"
#include "platform/linux/webkit_bridge_scripts.h"
#include "platform/window_bridge.h"
#include "platform/window_fit.h"
#include "platform/window_host.h"

namespace helvo::platform {

namespace {

using nlohmann::json;

// The work area (the screen less its panels) of the screen a new window opens on: the primary monitor, else the
// first; an empty rectangle when the display names none.
GdkRectangle screen_work_area() {
    GdkRectangle area{};
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return area;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    return area;
}

// Runs `work` on the GTK main thread (at once when already there).
void post_to_main(std::move_only_function<void()> work) {
    auto* heap = new std::move_only_function<void()>(std::move(work));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::move_only_function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::move_only_function<void()>*>(data); });
}

// An input event the window holds back (its own copy).
struct EventFree {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
};
using HeldEvent = std::unique_ptr<GdkEvent, EventFree>;

// How long held input waits for the page to confirm one more key before it goes on all the same.
constexpr guint input_wait_ms = 3000;

template <typename T>
struct GObjectDeleter {
    void operator()(T* p) const {
        if (p) g_object_unref(p);
    }
};

class WebKitWindowHost;

// One window. It holds its own references to the web view and the content manager, so that the signal handlers
// that point at it can be taken off before it goes, whatever order GTK tears the widgets down in.
struct Window {
    WebKitWindowHost* host = nullptr;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    // A taken view's page, until that page has been committed: loaded once the view's empty page is up, and again
    // should the view's process turn out to have ended before the page reached it.
    std::string first_url;
    // The input from the display in the order typed and clicked (input_order.h), counting the key presses other
    // than modifiers handed to the current page; made with the window.
    std::optional<InputOrder<HeldEvent>> input;
    guint input_wait = 0;  // the time limit of held input, while some is held

    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() {
        if (input_wait) g_source_remove(input_wait);
        if (view) {
            g_signal_handlers_disconnect_by_data(view, this);
            g_object_unref(view);
        }
        if (content) {
            g_signal_handlers_disconnect_by_data(content, this);
            g_object_unref(content);
        }
    }
};

// A web view made ahead of the next window, its web process started on an empty page, kept at a window's size in a
// window that is never on screen. The next window opened while the program runs takes it, so that a clinician does
// not wait for a new process to start; another is made once that window's page has loaded.
struct Spare {
    GtkWidget* holder = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    bool loaded = false;  // its empty page is up
    bool ended = false;   // its web process has ended

    Spare() = default;
    Spare(const Spare&) = delete;
    Spare& operator=(const Spare&) = delete;
    ~Spare() {
        if (view) {
            g_signal_handlers_disconnect_by_data(view, this);
            g_object_unref(view);
        }
        if (content) g_object_unref(content);
        if (holder) gtk_widget_destroy(holder);
    }
};

class WebKitWindowHost final : public WindowHost, public WindowPlatform {
public:
    WebKitWindowHost(const AppContext& context, std::shared_ptr<EventEmitter> emitter, CommandRouter router,
                     WindowHostOptions options, std::string font_style)
        : context_(context),
          options_(std::move(options)),
          bridge_(context, *this, std::move(emitter), std::move(router), options_.on_page_ready),
          font_style_(std::move(font_style)) {
        web_context_ = webkit_web_context_new();
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
        webkit_security_manager_register_uri_scheme_as_secure(security, std::string(app_scheme).c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(app_scheme).c_str());
        webkit_web_context_register_uri_scheme(web_context_, std::string(app_scheme).c_str(), &serve_request, this,
                                               nullptr);
        route_cloud_to_standin();
        // Every event of the display passes here first, so that a window can keep its input in order.
        gdk_event_handler_set(&on_display_event, this, nullptr);
    }

    ~WebKitWindowHost() override {
        // (GTK's own handling again, as gtk_init set it)
        gdk_event_handler_set(
            +[](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
        for (const guint source : timers_) g_source_remove(source);
        timers_.clear();
        if (spare_source_) g_source_remove(spare_source_);
        spare_.reset();
        for (auto& [label, w] : windows_) {
            w->host = nullptr;
            if (w->window) gtk_widget_destroy(w->window);
        }
        windows_.clear();
        if (web_context_) g_object_unref(web_context_);
    }

    // ---- WindowHost

    int run() override {
        for (const WindowSettings& settings : context_.windows) {
            if (!settings.create_at_start) continue;
            WindowSettings absolute = settings;
            absolute.url = app_uri_for(settings.url).value_or(std::string(app_origin) + "/index.html");
            if (auto created = create_window(absolute); !created)
                log(fmt::format("[helvo] pencere açılamadı: {}", created.error()));
        }
        if (options_.on_ready) options_.on_ready(*this);
        if (windows_.empty()) return 0;
        // A logout, a shutdown or Ctrl+C closes the windows as the user would, so the run ends normally.
        for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
            signal_sources_.push_back(g_unix_signal_add(number, &on_ending_signal, this));
        }
        running_ = true;
        gtk_main();
        running_ = false;
        for (const guint source : signal_sources_) g_source_remove(source);
        signal_sources_.clear();
        return 0;
    }

    void quit() override {
        post_to_main([this] {
            if (running_) gtk_main_quit();
        });
    }

    void post(std::move_only_function<void()> work) override { post_to_main(std::move(work)); }

    // The windows close first, as at the program's end: each page saves what it keeps. The new process is started
    // once the last is gone; should that fail, the program ends with them.
    std::string restart() override {
        auto failed = std::make_shared<std::promise<std::string>>();
        auto answer = failed->get_future();
        post_to_main([this, failed] { bridge_.end_all([failed] { failed->set_value(restart_current_process()); }); });
        return answer.get();
    }

    bool has_window(std::string_view label) const override { return windows_.contains(std::string(label)); }

    std::expected<void, std::string> set_window_icon(std::string_view label, const RgbaImage& icon) override {
        auto it = windows_.find(std::string(label));
        if (it == windows_.end()) return std::unexpected(fmt::format("Pencere bulunamadı: {}", label));
        if (icon.width <= 0 || icon.height <= 0 ||
            icon.pixels.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
            return std::unexpected(std::string("invalid RGBA image size"));
        }
        // GTK keeps its own reference: the pixels are copied into bytes the pixbuf owns.
        GBytes* bytes = g_bytes_new(icon.pixels.data(), icon.pixels.size());
        GdkPixbuf* pixbuf =
            gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
        g_bytes_unref(bytes);
        if (!pixbuf) return std::unexpected(std::string("pixbuf could not be created"));
        gtk_window_set_icon(GTK_WINDOW(it->second->window), pixbuf);
        g_object_unref(pixbuf);
        return {};
    }

    void deliver_event(std::string_view name, std::string payload_json) override {
        post_to_main(
            [this, name = std::string(name), payload = std::move(payload_json)] { bridge_.deliver(name, payload); });
    }

    // ---- WindowPlatform

    std::expected<void, std::string> create_window(const WindowSettings& settings) override {
        if (windows_.contains(settings.label)) {
            return std::unexpected(fmt::format("Bu etiketle bir pencere zaten açık: {}", settings.label));
        }
        auto w = std::make_unique<Window>();
        w->host = this;
        w->label = settings.label;
        w->input.emplace([this](HeldEvent& event) { hand_on(event.get()); });

        // A window asked for while the program runs gets the spare view, whose web process is already up.
        const bool at_start = !running_;
        if (spare_ && spare_->ended) spare_.reset();
        bool waits_for_view = false;
        if (!at_start && settings.visible && spare_) {
            std::unique_ptr<Spare> spare = std::move(spare_);
            g_signal_handlers_disconnect_by_data(spare->view, spare.get());
            w->view = std::exchange(spare->view, nullptr);
            w->content = std::exchange(spare->content, nullptr);
            gtk_container_remove(GTK_CONTAINER(spare->holder), GTK_WIDGET(w->view));
            webkit_settings_set_enable_javascript(webkit_web_view_get_settings(w->view), settings.javascript_enabled);
            waits_for_view = !spare->loaded;
            w->first_url = settings.url;
        } else {
            auto [view, content] = make_view(settings.javascript_enabled);
            w->view = view;
            w->content = content;
        }
        if (waits_for_view) {
            // The empty page is still on its way: the window's own page follows it, so that none of the empty page's
            // events reach the window's handlers (its address is no page of ours).
            g_signal_connect(w->view, "load-changed", G_CALLBACK(&on_view_ready), w.get());
            g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(&on_view_ready_without_page), w.get());
        } else {
            watch_view(*w);
        }

        w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* window = GTK_WINDOW(w->window);
        gtk_window_set_title(window, settings.title.c_str());
        // A window larger than the screen's work area is cut to it, so that its edges stay within reach.
        const GdkRectangle area = screen_work_area();
        const FittedWindow fit = fit_to_work_area(settings.size, settings.min_size, {area.width, area.height});
        if (!at_start) spare_size_ = fit.size;
        gtk_window_set_default_size(window, fit.size.width, fit.size.height);
        if (fit.min_size) {
            GdkGeometry hints{};
            hints.min_width = fit.min_size->width;
            hints.min_height = fit.min_size->height;
            gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
        }
        if (fit.fitted) gtk_window_move(window, area.x, area.y);
        gtk_window_set_resizable(window, settings.resizable);
        gtk_window_set_decorated(window, settings.decorations);
        gtk_window_set_keep_above(window, settings.always_on_top);
        if (settings.center && !fit.fitted) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
        g_signal_connect(w->window, "delete-event", G_CALLBACK(&on_delete), w.get());
        g_signal_connect(w->window, "destroy", G_CALLBACK(&on_destroy), w.get());

        Window* raw = w.get();
        windows_.emplace(settings.label, std::move(w));
        if (!waits_for_view) webkit_web_view_load_uri(raw->view, settings.url.c_str());
        if (settings.visible) gtk_widget_show_all(raw->window);
        return {};
    }

    std::expected<void, std::string> close_window(std::string_view label) override {
        auto it = windows_.find(std::string(label));
        if (it == windows_.end()) return std::unexpected(fmt::format("Pencere bulunamadı: {}", label));
        gtk_window_close(GTK_WINDOW(it->second->window));
        return {};
    }

    void destroy_window(std::string_view label) override {
        auto it = windows_.find(std::string(label));
        if (it != windows_.end() && it->second->window) gtk_widget_destroy(it->second->window);
    }

    void end_loop() override {
        if (running_) gtk_main_quit();
    }

    std::uint64_t keys_handed(std::string_view label) const override {
        auto it = windows_.find(std::string(label));
        return it == windows_.end() ? 0 : it->second->input->keys_handed();
    }

    void run_after(std::chrono::milliseconds delay, std::move_only_function<void()> work) override {
        struct Timer {
            WebKitWindowHost* host;
            guint source = 0;
            std::move_only_function<void()> work;
        };
        auto* timer = new Timer{this, 0, std::move(work)};
        timer->source = g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
            [](gpointer data) -> gboolean {
                auto* t = static_cast<Timer*>(data);
                t->host->timers_.erase(t->source);
                t->work();
                return G_SOURCE_REMOVE;
            },
            timer, [](gpointer data) { delete static_cast<Timer*>(data); });
        timers_.insert(timer->source);
    }

    std::expected<void, std::string> focus_window(std::string_view label) override {
        auto it = windows_.find(std::string(label));
        if (it == windows_.end()) return std::unexpected(fmt::format("Pencere bulunamadı: {}", label));
        gtk_window_present(GTK_WINDOW(it->second->window));
        return {};
    }

    std::vector<std::string> window_labels() const override {
        std::vector<std::string> out;
        for (const auto& [label, w] : windows_) out.push_back(label);
        return out;
    }

    void evaluate_in_page(std::string_view label, const std::string& script) override {
        auto it = windows_.find(std::string(label));
        if (it == windows_.end()) return;
        webkit_web_view_evaluate_javascript(it->second->view, script.data(), static_cast<gssize>(script.size()),
                                            bridge_world, nullptr, nullptr, nullptr, nullptr);
    }

    void show_message_dialog(std::string_view label, MessageDialogOptions options,
                             std::move_only_function<void(json)> done) override {
        GtkMessageType type = options.kind == "error"     ? GTK_MESSAGE_ERROR
                              : options.kind == "warning" ? GTK_MESSAGE_WARNING
                                                          : GTK_MESSAGE_INFO;
        const bool asks = options.cancel_label.has_value();
        GtkWidget* dialog = gtk_message_dialog_new(parent_of(label), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                                   options.message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
        if (asks) gtk_dialog_add_button(GTK_DIALOG(dialog), options.cancel_label->c_str(), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), options.ok_label.value_or("Tamam").c_str(), GTK_RESPONSE_OK);
        run_dialog(dialog,
                   [done = std::move(done)](GtkDialog*, int response) mutable { done(response == GTK_RESPONSE_OK); });
    }

    void show_file_dialog(std::string_view label, FileDialogOptions options, bool save,
                          std::move_only_function<void(json)> done) override {
        GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
        GtkWidget* dialog =
            gtk_file_chooser_dialog_new(options.title.c_str(), parent_of(label), action, "Vazgeç", GTK_RESPONSE_CANCEL,
                                        save ? "Kaydet" : "Aç", GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        fit_dialog_to_screen(GTK_WINDOW(dialog));
        if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (!save) gtk_file_chooser_set_select_multiple(chooser, options.multiple);
        if (!options.default_path.empty()) {
            if (save && g_file_test(options.default_path.c_str(), G_FILE_TEST_IS_DIR)) {
                gtk_file_chooser_set_current_folder(chooser, options.default_path.c_str());
            } else if (save) {
                gchar* base = g_path_get_basename(options.default_path.c_str());
                gchar* dir = g_path_get_dirname(options.default_path.c_str());
                if (g_file_test(dir, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir);
                gtk_file_chooser_set_current_name(chooser, base);
                g_free(base);
                g_free(dir);
            } else {
                gtk_file_chooser_set_current_folder(chooser, options.default_path.c_str());
            }
        }
        for (const DialogFilter& f : options.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            for (const std::string& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
            gtk_file_chooser_add_filter(chooser, filter);
        }
        const bool multiple = !save && options.multiple;
        run_dialog(dialog, [done = std::move(done), multiple](GtkDialog* d, int response) mutable {
            if (response != GTK_RESPONSE_ACCEPT) {
                done(nullptr);
                return;
            }
            GtkFileChooser* c = GTK_FILE_CHOOSER(d);
            if (multiple) {
                json paths = json::array();
                GSList* files = gtk_file_chooser_get_filenames(c);
                for (GSList* f = files; f; f = f->next) {
                    paths.push_back(static_cast<const char*>(f->data));
                    g_free(f->data);
                }
                g_slist_free(files);
                done(std::move(paths));
                return;
            }
            gchar* name = gtk_file_chooser_get_filename(c);
            done(name ? json(name) : json(nullptr));
            g_free(name);
        });
    }

private:
    using DialogDone = std::move_only_function<void(GtkDialog*, int)>;

    // A view with the bridge's scripts, the message channel (its handler is connected by the window that takes the
    // view) and the font lists; the view and the content manager are owned by the caller.
    std::pair<WebKitWebView*, WebKitUserContentManager*> make_view(bool javascript_enabled) {
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        WebKitUserScript* bridge_script = webkit_user_script_new_for_world(
            bridge_world_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
            bridge_world, nullptr, nullptr);
        WebKitUserScript* page_script =
            webkit_user_script_new(page_world_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, bridge_script);
        webkit_user_content_manager_add_script(content, page_script);
        webkit_user_script_unref(bridge_script);
        webkit_user_script_unref(page_script);
        WebKitUserStyleSheet* fonts = webkit_user_style_sheet_new(
            font_style_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
        webkit_user_content_manager_add_style_sheet(content, fonts);
        webkit_user_style_sheet_unref(fonts);
        webkit_user_content_manager_register_script_message_handler_with_reply(content, message_handler, bridge_world);
        webkit_user_content_manager_register_script_message_handler_in_world(content, keys_handler, bridge_world);

        WebKitSettings* view_settings = webkit_settings_new();
        webkit_settings_set_enable_javascript(view_settings, javascript_enabled);
        webkit_settings_set_javascript_can_open_windows_automatically(view_settings, FALSE);
        webkit_settings_set_enable_developer_extras(view_settings, FALSE);
        webkit_settings_set_enable_back_forward_navigation_gestures(view_settings, FALSE);

        // Every window shows only the program's own pages, and an alarm that fires at night must ring without a
        // click first: the default policy (sound only after a user gesture) would silence it.
        webkit_settings_set_media_playback_requires_user_gesture(view_settings, FALSE);
        WebKitWebsitePolicies* policies =
            webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

        auto* view =
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                         content, "settings", view_settings, "website-policies", policies, nullptr));
        g_object_ref_sink(view);
        g_object_unref(view_settings);
        g_object_unref(policies);
        return {view, content};
    }

    // Once a window's page has loaded, and after a pause that leaves the processor to that page's first screen, the
    // next window's view is made (one at a time, and only while some window is open).
    void schedule_spare() {
        if (spare_ && spare_->ended) spare_.reset();
        if (spare_ || spare_source_ || !running_) return;
        spare_source_ = g_timeout_add(static_cast<guint>(options_.next_view_pause.count()), &on_spare_due, this);
    }

    static gboolean on_spare_due(gpointer data) {
        auto* self = static_cast<WebKitWindowHost*>(data);
        self->spare_source_ = 0;
        if (self->spare_ || self->windows_.empty()) return G_SOURCE_REMOVE;
        auto spare = std::make_unique<Spare>();
        std::tie(spare->view, spare->content) = self->make_view(true);
        spare->holder = gtk_offscreen_window_new();
        // At the size of the last window opened (the size a window gets when its page names none, before any): a
        // view whose size changes before its first frame may wait for its web process to paint at the new size.
        const WindowSize size = self->spare_size_;
        gtk_window_set_default_size(GTK_WINDOW(spare->holder), size.width, size.height);
        gtk_container_add(GTK_CONTAINER(spare->holder), GTK_WIDGET(spare->view));
        g_signal_connect(spare->view, "load-changed", G_CALLBACK(&on_spare_load_changed), spare.get());
        g_signal_connect(spare->view, "web-process-terminated", G_CALLBACK(&on_spare_process_ended), spare.get());
        gtk_widget_show_all(spare->holder);
        webkit_web_view_load_uri(spare->view, "about:blank");
        self->spare_ = std::move(spare);
        return G_SOURCE_REMOVE;
    }

    static void on_spare_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED) static_cast<Spare*>(data)->loaded = true;
    }

    // A spare whose process has ended is dropped when a window would take it or the next page has loaded, and
    // that page's load makes another.
    static void on_spare_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
        static_cast<Spare*>(data)->ended = true;
    }

    // A window's handlers on its view and on its message channel.
    static void watch_view(Window& w) {
        g_signal_connect(w.content, "script-message-with-reply-received::invoke", G_CALLBACK(&on_script_message), &w);
        g_signal_connect(w.content, "script-message-received::keys", G_CALLBACK(&on_keys_received), &w);
        g_signal_connect(w.view, "decide-policy", G_CALLBACK(&on_decide_policy), &w);
        g_signal_connect(w.view, "load-changed", G_CALLBACK(&on_load_changed), &w);
        g_signal_connect(w.view, "create", G_CALLBACK(&on_create), &w);
        g_signal_connect(w.view, "load-failed", G_CALLBACK(&on_load_failed), &w);
        g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(&on_web_process_terminated), &w);
        g_signal_connect(w.view, "key-press-event", G_CALLBACK(&on_key_press), &w);
    }

    // Every key press the view gets from the display goes on to its page, one at a time. Modifiers are left out:
    // one pressed alone again while held (as input tools do) reaches the page as no key. A key the page did not
    // take comes here once more, sent on by the view itself: it is not counted again.
    static gboolean on_key_press(GtkWidget*, GdkEvent* event, gpointer data) {
        auto* w = static_cast<Window*>(data);
        if (w->host && w->host->from_display_ > 0 && !reinterpret_cast<GdkEventKey*>(event)->is_modifier) {
            w->input->key_handed();
        }
        return FALSE;
    }

    // ---- Input in order (input_order.h)

    static bool is_input(GdkEventType type) {
        switch (type) {
            case GDK_KEY_PRESS:
            case GDK_KEY_RELEASE:
            case GDK_BUTTON_PRESS:
            case GDK_2BUTTON_PRESS:
            case GDK_3BUTTON_PRESS:
            case GDK_BUTTON_RELEASE:
            case GDK_MOTION_NOTIFY:
            case GDK_SCROLL:
            case GDK_TOUCH_BEGIN:
            case GDK_TOUCH_UPDATE:
            case GDK_TOUCH_END:
            case GDK_TOUCH_CANCEL: return true;
            default: return false;
        }
    }

    static bool is_click(GdkEventType type) {
        return type == GDK_BUTTON_PRESS || type == GDK_2BUTTON_PRESS || type == GDK_3BUTTON_PRESS ||
               type == GDK_TOUCH_BEGIN;
    }

    // The window an input event of the display is for, or none.
    Window* input_window(const GdkEvent* event) const {
        if (!is_input(event->type) || event->any.window == nullptr) return nullptr;
        GdkWindow* toplevel = gdk_window_get_toplevel(event->any.window);
        for (const auto& [label, w] : windows_) {
            if (w->window && gtk_widget_get_window(w->window) == toplevel) return w.get();
        }
        return nullptr;
    }

    // GTK's own handling of an event from the display.
    void hand_on(GdkEvent* event) {
        ++from_display_;
        gtk_main_do_event(event);
        --from_display_;
    }

    static void on_display_event(GdkEvent* event, gpointer data) {
        auto* self = static_cast<WebKitWindowHost*>(data);
        if (Window* w = self->input_window(event)) {
            const bool click = is_click(event->type);
            if (w->input->must_wait(click)) {
                w->input->hold(HeldEvent(gdk_event_copy(event)), click);
                wait_for_keys(*w);
                return;
            }
        }
        self->hand_on(event);
    }

    // While input is held, the time limit runs from the page's last confirmed key.
    static void wait_for_keys(Window& w) {
        if (!w.input->holding()) {
            if (w.input_wait) g_source_remove(std::exchange(w.input_wait, 0));
        } else if (!w.input_wait) {
            w.input_wait = g_timeout_add(input_wait_ms, &on_input_wait_over, &w);
        }
    }

    static gboolean on_input_wait_over(gpointer data) {
        auto* w = static_cast<Window*>(data);
        w->input_wait = 0;
        w->input->give_up();
        wait_for_keys(*w);
        return G_SOURCE_REMOVE;
    }

    // The page's count of the key presses it has received.
    static void on_keys_received(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* w = static_cast<Window*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!w->host || !jsc_value_is_number(value)) return;
        const double count = jsc_value_to_double(value);
        if (!(count >= 0 && count <= 9007199254740991.0)) return;
        if (w->input_wait) g_source_remove(std::exchange(w->input_wait, 0));
        w->input->page_has(static_cast<std::uint64_t>(count));
        wait_for_keys(*w);
    }

    // A new page, or none: counting starts afresh, and held input goes on to the view.
    static void restart_input(Window& w) {
        if (w.input_wait) g_source_remove(std::exchange(w.input_wait, 0));
        w.input->restart();
    }

    // A taken view's empty page is up (or its process ended meanwhile, and the load starts a new one): the window
    // watches its view from now on and loads its page.
    static void load_first_page(Window& w) {
        g_signal_handlers_disconnect_by_data(w.view, &w);
        watch_view(w);
        webkit_web_view_load_uri(w.view, w.first_url.c_str());
    }

    static void on_view_ready(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED) load_first_page(*static_cast<Window*>(data));
    }

    static void on_view_ready_without_page(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
        load_first_page(*static_cast<Window*>(data));
    }

    // On the stand-in's route (cloud_standin_route.h) the page's HTTPS requests go through the stand-in of the cloud
    // service, which tunnels only the service's built-in host, and the stand-in's certificate is trusted for the
    // built-in host alone. The page keeps its built-in address; only the route to it changes.
    void route_cloud_to_standin() {
        const auto route = cloud_standin_route();
        if (!route) return;
        const char* proxy = route->proxy.c_str();
        const char* cert_path = route->certificate_file.c_str();
        const std::string host = std::string(cloud_service_url.substr(cloud_service_url.find("://") + 3));
        if (*cert_path != '\0') {
            GError* error = nullptr;
            GTlsCertificate* cert = g_tls_certificate_new_from_file(cert_path, &error);
            if (cert == nullptr) {
                log(fmt::format("[helvo] bulut deneme sunucusunun sertifikası okunamadı: {}",
                                error ? error->message : cert_path));
                if (error) g_error_free(error);
                return;
            }
            webkit_web_context_allow_tls_certificate_for_host(web_context_, cert, host.c_str());
            g_object_unref(cert);
        }
        WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(nullptr, nullptr);
        webkit_network_proxy_settings_add_proxy_for_scheme(settings, "https", proxy);
        webkit_website_data_manager_set_network_proxy_settings(
            webkit_web_context_get_website_data_manager(web_context_), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
        webkit_network_proxy_settings_free(settings);
        log(fmt::format("[helvo] bulut hizmeti ({}) yerel deneme sunucusu üzerinden: {}", host, proxy));
    }

    void log(const std::string& line) const {
        if (options_.log) options_.log(line);
    }

    GtkWindow* parent_of(std::string_view label) const {
        auto it = windows_.find(std::string(label));
        return it == windows_.end() ? nullptr : GTK_WINDOW(it->second->window);
    }

    // The file chooser sizes itself from its font (some 1096 × 822 here) and would open with its buttons below a
    // small screen's edge: it is held within the work area as the windows are, and centred on it.
    static void fit_dialog_to_screen(GtkWindow* dialog) {
        const GdkRectangle area = screen_work_area();
        if (area.width <= 0 || area.height <= 0) return;  // no work area known
        GdkGeometry hints{};
        hints.max_width = area.width;
        hints.max_height = area.height;
        gtk_window_set_geometry_hints(dialog, nullptr, &hints, GDK_HINT_MAX_SIZE);
        gtk_window_set_position(dialog, GTK_WIN_POS_CENTER_ON_PARENT);
    }

    static void run_dialog(GtkWidget* dialog, DialogDone done) {
        auto* heap = new DialogDone(std::move(done));
        g_signal_connect_data(
            dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
                auto* fn = static_cast<DialogDone*>(data);
                (*fn)(d, response);
                gtk_widget_destroy(GTK_WIDGET(d));
            }),
            heap, [](gpointer data, GClosure*) { delete static_cast<DialogDone*>(data); }, G_CONNECT_DEFAULT);
        gtk_widget_show_all(dialog);
    }

    static void serve_request(WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<WebKitWindowHost*>(data);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        const char* path = webkit_uri_scheme_request_get_path(request);
        std::optional<AssetResponse> response;
        // One origin only: helvo://localhost. Other hosts under the scheme get nothing.
        if (uri && is_app_uri(uri) && self->context_.assets) {
            response = serve_asset(*self->context_.assets, self->context_.production_policy, path ? path : "");
        }
        if (!response) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        const gsize length = response->body.size();
        GBytes* bytes = g_bytes_new(response->body.data(), length);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        g_bytes_unref(bytes);
        WebKitURISchemeResponse* reply = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
        g_object_unref(stream);
        webkit_uri_scheme_response_set_content_type(reply, response->content_type.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        // Nothing of the page is cached: every request decompresses anew from the table.
        soup_message_headers_append(headers, "Cache-Control", "no-store");
        soup_message_headers_append(headers, "Content-Type", response->content_type.c_str());
        if (response->content_policy) {
            soup_message_headers_append(headers, "Content-Security-Policy", response->content_policy->c_str());
        }
        webkit_uri_scheme_response_set_http_headers(reply, headers);
        webkit_uri_scheme_request_finish_with_response(request, reply);
        g_object_unref(reply);
    }

    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                      gpointer data) {
        auto* w = static_cast<Window*>(data);
        if (!w->host) return FALSE;
        webkit_script_message_reply_ref(reply);
        JSCContext* js = jsc_value_get_context(message);
        g_object_ref(js);
        // The answer is handed back on the main thread whichever thread produced it.
        auto respond = [reply, js](InvokeResult result) {
            // The answer is already JSON text: it is wrapped, not parsed again.
            std::string text =
                (result.ok ? R"({"ok":true,"value":)" : R"({"ok":false,"value":)") + result.json_text + "}";
            auto finish = [reply, js, text = std::move(text)] {
                JSCValue* value = jsc_value_new_string(js, text.c_str());
                webkit_script_message_reply_return_value(reply, value);
                g_object_unref(value);
                webkit_script_message_reply_unref(reply);
                g_object_unref(js);
            };
            post_to_main(std::move(finish));
        };

        std::string command;
        json args;
        bool parsed = false;
        if (jsc_value_is_string(message)) {
            gchar* text = jsc_value_to_string(message);
            // The strict reader with the messages' depth limit: the page decides what it sends, and a value nested
            // deeper would exhaust the stack of whatever copies or walks it next.
            auto request = helvo::json::parse(text, {.max_depth = helvo::json::message_max_depth});
            g_free(text);
            if (!request) {
                respond(InvokeResult::failure(request.error().describe()));
                return TRUE;
            }
            if (request->is_object()) {
                auto cmd = request->find("cmd");
                if (cmd != request->end() && cmd->is_string()) {
                    command = cmd->get<std::string>();
                    auto given = request->find("args");
                    args = given != request->end() ? std::move(*given) : json(nullptr);
                    parsed = true;
                }
            }
        }
        if (!parsed) {
            respond(InvokeResult::failure("Geçersiz komut çağrısı"));
            return TRUE;
        }
        const char* page_uri = webkit_web_view_get_uri(w->view);
        w->host->bridge_.on_invoke(w->label, page_uri ? page_uri : "", std::move(command), std::move(args),
                                   std::move(respond));
        return TRUE;
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
        auto* w = static_cast<Window*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        // New windows come only from the host's own window operation; a frame or a window never leaves our
        // origin (a dropped file or a followed link would otherwise get the command channel).
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || !uri || !is_app_uri(uri)) {
            if (w->host) {
                w->host->log(fmt::format("[helvo] gezinme engellendi ({} penceresi): {}", w->label, uri ? uri : "?"));
            }
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }

    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* w = static_cast<Window*>(data);
        if (!w->host) return;
        if (event == WEBKIT_LOAD_STARTED) w->host->bridge_.on_page_loading(w->label);
        if (event == WEBKIT_LOAD_COMMITTED) {
            w->first_url.clear();
            restart_input(*w);
        }
        if (event == WEBKIT_LOAD_FINISHED) w->host->schedule_spare();
    }

    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error, gpointer data) {
        auto* w = static_cast<Window*>(data);
        // A refused navigation also ends here ("cancelled"): it has been noted already.
        if (w->host &&
            !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
            w->host->log(fmt::format("[helvo] sayfa yüklenemedi ({} penceresi): {}: {}", w->label, uri ? uri : "?",
                                     error ? error->message : "?"));
        }
        return FALSE;
    }

    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                          gpointer data) {
        auto* w = static_cast<Window*>(data);
        if (!w->host) return;
        restart_input(*w);
        // A taken view whose process had ended before the window's page reached it (the end is heard only after the
        // view was taken): the page is loaded once more, in a process of its own. Only once: a page that ends its
        // process again stays ended.
        if (!w->first_url.empty()) {
            webkit_web_view_load_uri(view, std::exchange(w->first_url, std::string()).c_str());
            return;
        }
        w->host->log(
            fmt::format("[helvo] sayfa süreci sona erdi ({} penceresi): neden {}", w->label, static_cast<int>(reason)));
    }

    // The windows close as at the program's end, each page first saving what it keeps (a second signal closes them
    // at once); the last one ends the loop (on_destroy).
    static gboolean on_ending_signal(gpointer data) {
        auto* host = static_cast<WebKitWindowHost*>(data);
        host->bridge_.end_all([host] {
            if (host->running_) gtk_main_quit();
        });
        return G_SOURCE_CONTINUE;
    }

    // The close button (or the system's close request): the bridge decides whether the window goes now.
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
        auto* w = static_cast<Window*>(data);
        if (!w->host) return FALSE;
        return w->host->bridge_.on_close_requested(w->label) ? FALSE : TRUE;
    }

    static void on_destroy(GtkWidget*, gpointer data) {
        auto* w = static_cast<Window*>(data);
        WebKitWindowHost* host = w->host;
        if (!host) return;
        std::string label = w->label;
        host->bridge_.on_window_closed(label);
        auto node = host->windows_.extract(label);  // frees `w` when `node` goes out of scope
        if (host->windows_.empty() && host->running_) gtk_main_quit();
    }

    const AppContext& context_;
    WindowHostOptions options_;
    WindowBridge bridge_;
    WebKitWebContext* web_context_ = nullptr;
    std::map<std::string, std::unique_ptr<Window>> windows_;
    // The page's font lists as this system draws them (page_font_style), the same for every window.
    const std::string font_style_;
    bool running_ = false;
    int from_display_ = 0;  // events of the display being handed on (GTK may nest them)
    std::vector<guint> signal_sources_;
    std::set<guint> timers_;  // run_after's sources still waiting
    std::unique_ptr<Spare> spare_;
    guint spare_source_ = 0;
    // The size of the last window opened while the program runs: the next spare is made at it.
    WindowSize spare_size_{800, 600};
};

bool has_render_node() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().starts_with("renderD") &&
            ::access(entry.path().c_str(), R_OK | W_OK) == 0) {
            return true;
        }
    }
    return false;
}

// The page's font lists as this system draws them (font_stacks.h), resolved once for every window; and the families
// they start with, looked up the short way in the web processes that start from now on. Before GTK starts, so that
// this process's own fontconfig is set up from the system's files as before. (The web processes are not sandboxed:
// they read the file where this process wrote it; a file gone meanwhile makes fontconfig fall back to the system's.)
std::string page_font_style(const WindowHostOptions& options) {
    const std::filesystem::path file = std::filesystem::path(g_get_user_runtime_dir()) / "helvo" / "fontconfig.conf";
    drop_font_lookup_shortcuts(file);
    const auto tokens = font_tokens(embedded::page_tokens_css);
    // (each family asked of fontconfig once, for the lists and for their first families)
    std::map<std::string, bool, std::less<>> drawn;
    const FamilyTest draws = [&drawn](std::string_view family) {
        auto it = drawn.find(family);
        if (it == drawn.end()) it = drawn.emplace(std::string(family), system_draws_family(family)).first;
        return it->second;
    };
    std::vector<std::string> shortened;
    for (const auto& [name, list] : tokens) {
        const auto family = first_drawn_family(list, draws);
        if (family && system_has_family(*family) && std::ranges::find(shortened, *family) == shortened.end()) {
            shortened.push_back(*family);
        }
    }
    if (auto used = use_font_lookup_shortcuts(shortened, file); !used && options.log && !shortened.empty()) {
        options.log(fmt::format("[helvo] yazı tipi kısayolları kullanılamadı: {}", used.error()));
    }
    return font_stack_style(tokens, draws);
}

}  // namespace

std::expected<std::shared_ptr<WindowHost>, std::string> make_window_host(const AppContext& context,
                                                                         std::shared_ptr<EventEmitter> emitter,
                                                                         CommandRouter router,
                                                                         WindowHostOptions options) {
    // Without a GPU render node (a virtual display, a remote session) WebKit's DMA-BUF renderer leaves the window
    // blank; the shared-memory path works everywhere. A value the user set stays as it is.
    if (std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER") == nullptr && !has_render_node()) {
        ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    }
    std::string font_style = page_font_style(options);
    if (!gtk_init_check(nullptr, nullptr)) {
        return std::unexpected(std::string("Pencere açılamadı: ekran bağlantısı yok (DISPLAY)"));
    }
    return std::make_shared<WebKitWindowHost>(context, std::move(emitter), std::move(router), std::move(options),
                                              std::move(font_style));
}

}  // namespace helvo::platform
