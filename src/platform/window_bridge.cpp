#include "platform/window_bridge.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/known_folders.h"

namespace helvo::platform {

namespace {

using Json = nlohmann::json;

bool valid_label(std::string_view label) {
    if (label.empty() || label.size() > 128) return false;
    return std::ranges::all_of(label, [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::string text_arg(const Json& args, const char* key, std::string fallback = {}) {
    if (args.is_object()) {
        auto it = args.find(key);
        if (it != args.end() && it->is_string()) return it->get<std::string>();
    }
    return fallback;
}

bool bool_arg(const Json& args, const char* key, bool fallback) {
    if (args.is_object()) {
        auto it = args.find(key);
        if (it != args.end() && it->is_boolean()) return it->get<bool>();
    }
    return fallback;
}

int size_arg(const Json& args, const char* key, int fallback) {
    if (args.is_object()) {
        auto it = args.find(key);
        if (it != args.end() && it->is_number()) {
            double v = it->get<double>();
            if (v >= 1 && v <= 100000) return static_cast<int>(v);
        }
    }
    return fallback;
}

std::vector<DialogFilter> filters_arg(const Json& args) {
    std::vector<DialogFilter> out;
    if (!args.is_object() || !args.contains("filters") || !args["filters"].is_array()) return out;
    for (const Json& f : args["filters"]) {
        if (!f.is_object()) continue;
        DialogFilter filter{text_arg(f, "name"), {}};
        if (f.contains("extensions") && f["extensions"].is_array()) {
            for (const Json& e : f["extensions"]) {
                if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
            }
        }
        out.push_back(std::move(filter));
    }
    return out;
}

// The built-in operations this host carries out; the permission table may allow more, which answer "not
// supported" until a page needs them.
enum class Builtin {
    app_version,
    app_name,
    app_identifier,
    event_emit,
    event_emit_to,
    event_listen,
    event_unlisten,
    dialog_message,
    dialog_open,
    dialog_save,
    window_create,
    window_close,
    window_focus,
    window_list,
    path_resolve_directory
};

std::optional<Builtin> builtin_for(std::string_view op) {
    static const std::map<std::string_view, Builtin> table = {
        {"app.version", Builtin::app_version},
        {"app.name", Builtin::app_name},
        {"app.identifier", Builtin::app_identifier},
        {"event.emit", Builtin::event_emit},
        {"event.emit_to", Builtin::event_emit_to},
        {"event.listen", Builtin::event_listen},
        {"event.unlisten", Builtin::event_unlisten},
        {"dialog.message", Builtin::dialog_message},
        {"dialog.open", Builtin::dialog_open},
        {"dialog.save", Builtin::dialog_save},
        {"webview.create_webview_window", Builtin::window_create},
        {"window.close", Builtin::window_close},
        {"window.set_focus", Builtin::window_focus},
        {"window.get_all_windows", Builtin::window_list},
        {"path.resolve_directory", Builtin::path_resolve_directory},
    };
    auto it = table.find(op);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

InvokeResult from_expected(const std::expected<void, std::string>& result) {
    if (result) return InvokeResult::success(nullptr);
    return InvokeResult::failure(result.error());
}

}  // namespace

bool is_app_uri(std::string_view uri) {
    constexpr std::string_view origin = app_origin;
    if (!uri.starts_with(origin)) return false;
    std::string_view rest = uri.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::optional<std::string> app_uri_for(std::string_view page_address) {
    if (page_address.empty()) return std::string(app_origin) + "/index.html";
    // Anything with a scheme ("https:", "file:", "javascript:") or a host of its own ("//host/") stays out.
    auto colon = page_address.find(':');
    auto delimiter = page_address.find_first_of("/?#");
    if (colon != std::string_view::npos && (delimiter == std::string_view::npos || colon < delimiter)) {
        return std::nullopt;
    }
    if (page_address.starts_with("//") || page_address.starts_with("\\")) return std::nullopt;
    if (page_address.find_first_of(std::string_view("\0\r\n\t\\", 5)) != std::string_view::npos) return std::nullopt;
    std::string uri(app_origin);
    if (page_address.front() != '/') uri += '/';
    uri += page_address;
    return uri;
}

std::string event_script(std::string_view name, std::string_view payload_json) {
    // The name is serialised as a JSON string; the payload is already one JSON value, which is a valid script
    // literal of its own. Nothing of either is spliced into the script as raw text.
    return fmt::format("window.__helvoDeliver({},{});", Json(std::string(name)).dump(), payload_json);
}

WindowBridge::WindowBridge(const AppContext& context, WindowPlatform& platform, std::shared_ptr<EventEmitter> emitter,
                           CommandRouter router, std::function<void(std::string_view)> on_page_ready)
    : context_(context),
      platform_(platform),
      emitter_(std::move(emitter)),
      router_(std::move(router)),
      on_page_ready_(std::move(on_page_ready)) {}

WindowBridge::PageState& WindowBridge::page(std::string_view label) {
    auto it = pages_.find(label);
    if (it == pages_.end()) it = pages_.emplace(std::string(label), PageState{}).first;
    return it->second;
}

void WindowBridge::on_invoke(std::string_view label, std::string_view page_uri, std::string command, Json args,
                             InvokeResponder respond) {
    // Only the program's own page may call anything; a window that somehow shows another origin gets no command
    // (the command set reaches files and keys).
    if (!is_app_uri(page_uri)) {
        respond(InvokeResult::failure("Komut reddedildi: sayfa uygulamanın kendi adresinden yüklenmedi"));
        return;
    }
    if (command.starts_with(host_command_prefix)) {
        std::string_view operation = std::string_view(command).substr(host_command_prefix.size());
        run_builtin(label, operation, args, respond);
        return;
    }
    if (!router_) {
        respond(InvokeResult::failure(fmt::format("Komut bulunamadı: {}", command)));
        return;
    }
    router_(InvokeRequest{std::string(label), std::move(command), std::move(args)}, std::move(respond));
}

void WindowBridge::run_builtin(std::string_view label, std::string_view operation, const Json& args,
                               InvokeResponder& respond) {
    // Saying ready grants nothing, so every page of our origin may do it, whatever its window's grants.
    if (operation == "ready") {
        mark_ready(label);
        respond(InvokeResult::success(nullptr));
        return;
    }
    // Asking to be asked before its own window closes, and answering, grant nothing either: every window of ours may
    // close itself.
    if (operation == "close_guard") {
        page(label).keeps = bool_arg(args, "keeps", false);
        respond(InvokeResult::success(nullptr));
        return;
    }
    if (operation == "close_answer") {
        const std::string answer = text_arg(args, "answer");
        if (answer != "close" && answer != "stay" && answer != "asking") {
            respond(InvokeResult::failure(fmt::format("Geçersiz kapanış yanıtı: {}", answer)));
            return;
        }
        // (answered first: closing the window may end the page that waits for it)
        respond(InvokeResult::success(nullptr));
        answer_close(label, answer);
        return;
    }
    if (!context_.permissions.allows(operation, OriginKind::local, label)) {
        respond(InvokeResult::failure(fmt::format("İzin verilmeyen işlem: {} ({} penceresi)", operation, label)));
        return;
    }
    auto builtin = builtin_for(operation);
    if (!builtin) {
        respond(InvokeResult::failure(fmt::format("Bu işlem desteklenmiyor: {}", operation)));
        return;
    }
    switch (*builtin) {
        case Builtin::app_version: respond(InvokeResult::success(context_.version)); return;
        case Builtin::app_name: respond(InvokeResult::success(context_.product_name)); return;
        case Builtin::app_identifier: respond(InvokeResult::success(context_.identifier)); return;
        case Builtin::event_listen:
            // The page keeps its handlers itself and every ready page receives every event; the id lets it match
            // its unlisten call.
            respond(InvokeResult::success(next_listener_id_++));
            return;
        case Builtin::event_unlisten: respond(InvokeResult::success(nullptr)); return;
        case Builtin::event_emit: {
            std::string name = text_arg(args, "event");
            Json payload = args.is_object() && args.contains("payload") ? args["payload"] : Json(nullptr);
            if (!emitter_ || !emitter_->emit(name, payload)) {
                respond(InvokeResult::failure(fmt::format("Geçersiz olay adı: {}", name)));
                return;
            }
            respond(InvokeResult::success(nullptr));
            return;
        }
        case Builtin::event_emit_to: {
            std::string name = text_arg(args, "event");
            std::string target = text_arg(args, "target");
            if (!is_valid_event_name(name)) {
                respond(InvokeResult::failure(fmt::format("Geçersiz olay adı: {}", name)));
                return;
            }
            Json payload = args.is_object() && args.contains("payload") ? args["payload"] : Json(nullptr);
            deliver(name, payload.dump(-1, ' ', false, Json::error_handler_t::replace), target);
            respond(InvokeResult::success(nullptr));
            return;
        }
        case Builtin::dialog_message: {
            MessageDialogOptions options{
                .title = text_arg(args, "title", context_.product_name),
                .message = text_arg(args, "message"),
                .kind = text_arg(args, "kind", "info"),
                .ok_label = std::nullopt,
                .cancel_label = std::nullopt,
            };
            if (args.is_object() && args.contains("okLabel") && args["okLabel"].is_string()) {
                options.ok_label = args["okLabel"].get<std::string>();
            }
            if (args.is_object() && args.contains("cancelLabel") && args["cancelLabel"].is_string()) {
                options.cancel_label = args["cancelLabel"].get<std::string>();
            }
            platform_.show_message_dialog(label, std::move(options), [r = std::move(respond)](Json answer) mutable {
                r(InvokeResult::success(std::move(answer)));
            });
            return;
        }
        case Builtin::path_resolve_directory: {
            // Only the folder a save dialog opens in; the other well-known folders stay the program's business.
            std::string directory = text_arg(args, "directory");
            if (directory != "download") {
                respond(InvokeResult::failure(fmt::format("Bu klasör desteklenmiyor: {}", directory)));
                return;
            }
            auto dir = platform::save_dialog_dir();
            if (!dir) {
                respond(InvokeResult::failure("İndirilenler klasörü bulunamadı."));
                return;
            }
            respond(InvokeResult::success(dir->string()));
            return;
        }
        case Builtin::dialog_open:
        case Builtin::dialog_save: {
            FileDialogOptions options{
                .title = text_arg(args, "title"),
                .default_path = text_arg(args, "defaultPath"),
                .filters = filters_arg(args),
                .multiple = bool_arg(args, "multiple", false),
                .directory = bool_arg(args, "directory", false),
            };
            platform_.show_file_dialog(
                label, std::move(options), *builtin == Builtin::dialog_save,
                [r = std::move(respond)](Json answer) mutable { r(InvokeResult::success(std::move(answer))); });
            return;
        }
        case Builtin::window_create: {
            std::string new_label = text_arg(args, "label");
            if (!valid_label(new_label)) {
                respond(InvokeResult::failure(fmt::format("Geçersiz pencere etiketi: {}", new_label)));
                return;
            }
            auto labels = platform_.window_labels();
            if (std::ranges::find(labels, new_label) != labels.end()) {
                respond(InvokeResult::failure(fmt::format("Bu etiketle bir pencere zaten açık: {}", new_label)));
                return;
            }
            std::string address = text_arg(args, "url", "index.html");
            auto uri = app_uri_for(address);
            if (!uri) {
                respond(InvokeResult::failure(
                    fmt::format("Pencere yalnızca uygulamanın kendi sayfasını açabilir: {}", address)));
                return;
            }
            WindowSettings settings;
            settings.label = new_label;
            settings.url = *uri;
            settings.title = text_arg(args, "title", context_.product_name);
            settings.size = {size_arg(args, "width", 800), size_arg(args, "height", 600)};
            settings.resizable = bool_arg(args, "resizable", true);
            settings.always_on_top = bool_arg(args, "alwaysOnTop", false);
            settings.center = bool_arg(args, "center", false);
            respond(from_expected(platform_.create_window(settings)));
            return;
        }
        case Builtin::window_close:
            respond(from_expected(platform_.close_window(text_arg(args, "label", std::string(label)))));
            return;
        case Builtin::window_focus:
            respond(from_expected(platform_.focus_window(text_arg(args, "label", std::string(label)))));
            return;
        case Builtin::window_list: respond(InvokeResult::success(platform_.window_labels())); return;
    }
}

void WindowBridge::mark_ready(std::string_view label) {
    PageState& state = page(label);
    state.ready = true;
    while (!state.pending.empty()) {
        std::string script = std::move(state.pending.front());
        state.pending.pop_front();
        platform_.evaluate_in_page(label, script);
    }
    if (on_page_ready_) on_page_ready_(label);
}

void WindowBridge::on_page_loading(std::string_view label) { page(label).ready = false; }

void WindowBridge::on_window_closed(std::string_view label) {
    auto it = pages_.find(label);
    if (it != pages_.end()) pages_.erase(it);
    // The other windows learn that this one is gone: an opener waits on its companion or preview window, which the
    // user may close by hand. The closing window itself may still be listed by the platform; it gets nothing.
    std::string script = event_script("window:destroyed", nlohmann::json{{"label", label}}.dump());
    bool others = false;
    for (const std::string& other : platform_.window_labels()) {
        if (other == label) continue;
        others = true;
        deliver_to(other, script);
    }
    // The clinician's main window gone: the program ends, whatever window is still open.
    if (label == main_window_label && !ending_) {
        end_windows([this] { platform_.end_loop(); }, label);
        return;
    }
    if (ending_ && !others && after_end_) std::exchange(after_end_, nullptr)();
}

bool WindowBridge::on_close_requested(std::string_view label) {
    auto it = pages_.find(label);
    if (it == pages_.end() || !it->second.keeps || !it->second.ready) return true;
    // Asked already: the page is saving or asking its user.
    if (it->second.closing != Closing::no) return false;
    ask_to_close(label, ending_);
    return false;
}

void WindowBridge::ask_to_close(std::string_view label, bool ending) {
    PageState& state = page(label);
    state.closing = Closing::waiting;
    const std::uint64_t round = next_close_round_++;
    state.close_round = round;
    const nlohmann::json request{{"ending", ending}, {"keys", platform_.keys_handed(label)}};
    deliver_to(label, event_script("window:close-requested", request.dump()));
    platform_.run_after(close_wait, [this, label = std::string(label), round] {
        auto it = pages_.find(label);
        if (it == pages_.end() || it->second.close_round != round) return;
        // A page asking its user has no limit, until the program ends.
        if (it->second.closing == Closing::no || (it->second.closing == Closing::asking && !ending_)) return;
        platform_.destroy_window(label);
    });
}

void WindowBridge::answer_close(std::string_view label, std::string_view answer) {
    auto it = pages_.find(label);
    if (it == pages_.end() || it->second.closing == Closing::no) return;
    PageState& state = it->second;
    if (answer == "asking") {
        // At the program's end nobody is asked: the wait goes on.
        if (!ending_) state.closing = Closing::asking;
        return;
    }
    if (answer == "stay" && !ending_) {
        state.closing = Closing::no;
        return;
    }
    state.closing = Closing::no;
    platform_.destroy_window(label);
}

void WindowBridge::end_all(std::move_only_function<void()> then) { end_windows(std::move(then), {}); }

void WindowBridge::end_windows(std::move_only_function<void()> then, std::string_view closing) {
    const bool again = ending_;
    ending_ = true;
    if (!again) after_end_ = std::move(then);
    std::vector<std::string> labels = platform_.window_labels();
    std::erase(labels, closing);
    if (labels.empty()) {
        if (after_end_) std::exchange(after_end_, nullptr)();
        return;
    }
    for (const std::string& label : labels) {
        auto it = pages_.find(label);
        const bool asks_page = !again && it != pages_.end() && it->second.keeps && it->second.ready;
        if (!asks_page) {
            platform_.destroy_window(label);
            continue;
        }
        switch (it->second.closing) {
            // Already asked by the user's close: its wait goes on, and no longer stops for a question.
            case Closing::waiting: break;
            // Its page saved what it could and is asking its user: nothing more can be saved.
            case Closing::asking: platform_.destroy_window(label); break;
            case Closing::no: ask_to_close(label, true); break;
        }
    }
}

void WindowBridge::deliver_to(std::string_view label, std::string script) {
    PageState& state = page(label);
    if (state.ready) {
        platform_.evaluate_in_page(label, script);
        return;
    }
    if (state.pending.size() >= max_queued_events) state.pending.pop_front();
    state.pending.push_back(std::move(script));
}

void WindowBridge::deliver(std::string_view name, const std::string& payload_json,
                           std::optional<std::string_view> target) {
    std::string script = event_script(name, payload_json);
    if (target) {
        auto labels = platform_.window_labels();
        if (std::ranges::find(labels, *target) != labels.end()) deliver_to(*target, std::move(script));
        return;
    }
    for (const std::string& label : platform_.window_labels()) deliver_to(label, script);
}

std::size_t WindowBridge::queued_events(std::string_view label) const {
    auto it = pages_.find(label);
    return it == pages_.end() ? 0 : it->second.pending.size();
}

}  // namespace helvo::platform
