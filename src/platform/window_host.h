#pragma once
// The window host: the program's windows by label, each showing the embedded page, with the command bridge
// (the page's `invoke` calls), events into the page, and the built-in operations the page uses (windows, events,
// dialogs, application information). What every platform shares lives in WindowBridge (window_bridge.h); a
// platform implements WindowPlatform's few hooks and the run loop.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_context.h"
#include "events.h"
#include "platform/process_restart.h"

namespace helvo::platform {

// One call of the page: the program's command name (or a reserved "host:" name) and its JSON arguments.
struct InvokeRequest {
    std::string window_label;
    std::string command;
    nlohmann::json args;
};

// The answer of one call as JSON text: the answer, or the error (a JSON string for almost every command).
struct InvokeResult {
    bool ok = true;
    std::string json_text = "null";
    static InvokeResult success(const nlohmann::json& v) { return {true, dump(v)}; }
    static InvokeResult failure(const nlohmann::json& v) { return {false, dump(v)}; }
    // Invalid UTF-8 in a text is replaced, never thrown out of a command's thread.
    static std::string dump(const nlohmann::json& v) {
        return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
};

// Called once with the answer, from any thread; the host moves it onto its own thread.
using InvokeResponder = std::move_only_function<void(InvokeResult)>;

// Where the program's own commands go (the command dispatcher). Called on the host's thread; it must not block
// there for long: slow commands answer later through the responder.
using CommandRouter = std::function<void(InvokeRequest, InvokeResponder)>;

struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot
};

struct MessageDialogOptions {
    std::string title;
    std::string message;
    std::string kind = "info";  // "info", "warning" or "error"
    std::optional<std::string> ok_label;
    std::optional<std::string> cancel_label;  // set: the dialog asks, and answers true only for OK
};

struct FileDialogOptions {
    std::string title;
    std::string default_path;
    std::vector<DialogFilter> filters;
    bool multiple = false;   // open only
    bool directory = false;  // open only
};

// An image as 8-bit RGBA pixels, row by row without padding (width × height × 4 bytes).
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Decodes PNG bytes into RGBA pixels; the decoder's error text on failure. Needs no display.
std::expected<RgbaImage, std::string> decode_png_rgba(std::span<const std::uint8_t> png);

// What the shared bridge needs of a platform. Threading: every hook is called on the host's UI thread only.
//
// Closing a window goes through the bridge: when the user asks to close one (its close button, the system's close
// request) or the page calls close_window, the platform asks WindowBridge::on_close_requested and closes the window
// only when it answers true; otherwise the bridge ends the window later with destroy_window (the close button's
// delete-event on GTK, WM_CLOSE of a WebView2 host window on Windows).
class WindowPlatform {
public:
    virtual ~WindowPlatform() = default;
    // `settings.url` is already an absolute address of the application's own origin.
    virtual std::expected<void, std::string> create_window(const WindowSettings& settings) = 0;
    // Asks to close the window as its close button does (the bridge may let its page save first).
    virtual std::expected<void, std::string> close_window(std::string_view label) = 0;
    // Ends the window at once, its page not asked again.
    virtual void destroy_window(std::string_view label) = 0;
    // Ends the event loop (the program ends): the bridge calls it once the main window and every other window are
    // gone after the main window was closed.
    virtual void end_loop() = 0;
    // Runs `work` on the UI thread once `delay` has passed; never after the host is gone.
    virtual void run_after(std::chrono::milliseconds delay, std::move_only_function<void()> work) = 0;
    // How many key presses other than modifiers the window has handed its current page so far (the page counts
    // those it received).
    virtual std::uint64_t keys_handed(std::string_view label) const = 0;
    virtual std::expected<void, std::string> focus_window(std::string_view label) = 0;
    virtual std::vector<std::string> window_labels() const = 0;
    // Runs `script` in the bridge's script world of the window's top frame.
    virtual void evaluate_in_page(std::string_view label, const std::string& script) = 0;
    // The answer goes to `done`: message → true/false, open → path, list of paths or null, save → path or null.
    virtual void show_message_dialog(std::string_view label, MessageDialogOptions options,
                                     std::move_only_function<void(nlohmann::json)> done) = 0;
    virtual void show_file_dialog(std::string_view label, FileDialogOptions options, bool save,
                                  std::move_only_function<void(nlohmann::json)> done) = 0;
};

// The host as the program sees it.
// Threading: run() and quit() on the thread that built the host (the main thread); post() and the EventSink side
// from any thread.
class WindowHost : public EventSink {
public:
    // Runs the event loop until the last window closes or quit() is called; answers the process exit code.
    virtual int run() = 0;
    virtual void quit() = 0;
    // Runs `work` on the host's UI thread.
    virtual void post(std::move_only_function<void()> work) = 0;
    // Whether a window with this label is open. UI thread only.
    virtual bool has_window(std::string_view label) const = 0;
    // Gives the window its icon. UI thread only.
    virtual std::expected<void, std::string> set_window_icon(std::string_view label, const RgbaImage& icon) = 0;
    // Starts the application anew with the same arguments, in place of this process (after an update). Returns only
    // when that failed, with the failure's text. Any thread but the UI thread: a host with windows closes them first
    // as at the program's end, each page saving what it keeps, and a failed start then ends the program.
    virtual std::string restart() { return restart_current_process(); }
};

struct WindowHostOptions {
    // Called on the UI thread once the context's windows exist, before the loop runs.
    std::function<void(WindowHost&)> on_ready;
    // Called on the UI thread when the page of a window has said it is ready (tests and the benchmark wait on it).
    std::function<void(std::string_view label)> on_page_ready;
    // Where the host's own notes go (refused navigations, windows that failed to open); dropped when unset. The
    // program hands its log here.
    std::function<void(const std::string& line)> log;
    // How long after a window's page has loaded the view for the next window is made: long enough to leave the
    // processor to that page's first screen.
    std::chrono::milliseconds next_view_pause{3000};
};

// Fails cleanly (an error text) when there is no display. The caller usually makes the host the emitter's sink.
std::expected<std::shared_ptr<WindowHost>, std::string> make_window_host(const AppContext& context,
                                                                         std::shared_ptr<EventEmitter> emitter,
                                                                         CommandRouter router,
                                                                         WindowHostOptions options = {});

}  // namespace helvo::platform
