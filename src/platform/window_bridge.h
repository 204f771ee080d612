#pragma once
// The part of the window host that is the same on every platform: which pages may call at all, the permission
// check of the built-in operations, the built-in operations themselves, each window's event queue, which holds
// events until the window's page says it is ready, and the closing of windows whose page keeps something.
//
// Closing: a page that holds what must not be lost (a note being typed) says so ("host:close_guard" with `keeps`
// true). A close of its window is then first announced to it ("window:close-requested", `ending` false, and `keys`,
// the key presses the window has handed the page, so that the page can wait for those still on their way); it
// saves and answers ("host:close_answer"): "close", "stay" (its user chose to keep the window) or "asking" (its user
// is being asked, which may take any time). Without an answer within close_wait the window is closed anyway, so that
// a page that hangs never keeps its window. At the program's end every page is asked with `ending` true: it may save
// within the same wait, but neither stay nor ask.
//
// The main window is the clinician's work: once it is gone (its page let it close, or did not answer in time), the
// program ends as at a signal: every other window closes, each page that keeps something saving first, and the
// platform's loop ends with the last one. Its page asks its user, once, about whatever every window could not save
// before it lets the main window close (ui/src/host/closing.ts).
//
// Threading: every member runs on the host's UI thread only (the platform calls in there); responders passed to
// the command router may be called from any thread, and the platform moves their answers back.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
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

    // How long a page has to save what it keeps and answer a close, unless it is asking its user.
    static constexpr std::chrono::milliseconds close_wait{5000};

    // The window's page started loading anew: its events wait until the new page is ready.
    void on_page_loading(std::string_view label);
    void on_window_closed(std::string_view label);

    // The user or the page asks to close window `label`: true when the platform may close it now; false when its
    // page is asked first, and the bridge ends the window itself (see above).
    bool on_close_requested(std::string_view label);

    // The program ends: every window closes, each page that keeps something let save first; `then` runs once the
    // last window is gone. Called again while windows wait, it closes them all at once.
    void end_all(std::move_only_function<void()> then);

    // An event checked by the shared emit path: to every window, or to one window when `target` is set.
    void deliver(std::string_view name, const std::string& payload_json, std::optional<std::string_view> target = {});

    std::size_t queued_events(std::string_view label) const;

private:
    enum class Closing { no, waiting, asking };

    struct PageState {
        bool ready = false;
        std::deque<std::string> pending;  // scripts
        bool keeps = false;               // asked to be asked before its window closes
        Closing closing = Closing::no;
        std::uint64_t close_round = 0;  // the close request under way, which its wait must match
    };

    void run_builtin(std::string_view label, std::string_view operation, const nlohmann::json& args,
                     InvokeResponder& respond);
    // end_all, passing over the window `closing`, which is on its way out already.
    void end_windows(std::move_only_function<void()> then, std::string_view closing);
    void mark_ready(std::string_view label);
    void ask_to_close(std::string_view label, bool ending);
    void answer_close(std::string_view label, std::string_view answer);
    void deliver_to(std::string_view label, std::string script);
    PageState& page(std::string_view label);

    const AppContext& context_;
    WindowPlatform& platform_;
    std::shared_ptr<EventEmitter> emitter_;
    CommandRouter router_;
    std::function<void(std::string_view)> on_page_ready_;
    std::map<std::string, PageState, std::less<>> pages_;
    long next_listener_id_ = 1;
    std::uint64_t next_close_round_ = 1;
    bool ending_ = false;
    std::move_only_function<void()> after_end_;
};

}  // namespace helvo::platform
