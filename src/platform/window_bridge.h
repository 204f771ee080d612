#pragma once
// The part of the window host that is the same on every platform: which pages may call at all, the permission
// check of the built-in operations, the built-in operations themselves, and each window's event queue, which
// holds events until the window's page says it is ready.
//
// Threading: every member runs on the host's UI thread only (the platform calls in there); responders passed to
// the command router may be called from any thread, and the platform moves their answers back.

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window_host.h"

namespace helvo::platform {

// The prefix of the built-in operations on the invoke channel; program commands never start with it.
inline constexpr std::string_view host_command_prefix = "host:";

// True when `uri` is an address of the application's own origin (the only one a window may show).
bool is_app_uri(std::string_view uri);

// The absolute address for a page address the page asks for: a path of the application's own origin
// ("index.html?x=1", "/index.html"); an address with a scheme or a host of its own is refused.
std::optional<std::string> app_uri_for(std::string_view page_address);

// The script that hands one event to the page: name and payload go in as JSON literals.
std::string event_script(std::string_view name, std::string_view payload_json);

class WindowBridge {
public:
    // A page that never says it is ready keeps at most this many events; the oldest go first.
    static constexpr std::size_t max_queued_events = 1000;

    WindowBridge(const AppContext& context, WindowPlatform& platform, std::shared_ptr<EventEmitter> emitter,
                 CommandRouter router, std::function<void(std::string_view)> on_page_ready = {});

    // One call from the page of window `label`, whose top frame shows `page_uri`.
    void on_invoke(std::string_view label, std::string_view page_uri, std::string command, nlohmann::json args,
                   InvokeResponder respond);

    // The window's page started loading anew: its events wait until the new page is ready.
    void on_page_loading(std::string_view label);
    void on_window_closed(std::string_view label);

    // An event checked by the shared emit path: to every window, or to one window when `target` is set.
    void deliver(std::string_view name, const std::string& payload_json, std::optional<std::string_view> target = {});

    std::size_t queued_events(std::string_view label) const;

private:
    struct PageState {
        bool ready = false;
        std::deque<std::string> pending;  // scripts
    };

    void run_builtin(std::string_view label, std::string_view operation, const nlohmann::json& args,
                     InvokeResponder& respond);
    void mark_ready(std::string_view label);
    void deliver_to(std::string_view label, std::string script);
    PageState& page(std::string_view label);

    const AppContext& context_;
    WindowPlatform& platform_;
    std::shared_ptr<EventEmitter> emitter_;
    CommandRouter router_;
    std::function<void(std::string_view)> on_page_ready_;
    std::map<std::string, PageState, std::less<>> pages_;
    long next_listener_id_ = 1;
};

}  // namespace helvo::platform
