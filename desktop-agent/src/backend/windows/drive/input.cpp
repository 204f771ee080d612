#include "backend/windows/drive/input.h"

#include <windows.h>

#include "backend/windows/logic/startup_handshake.h"
#include "core/logging.h"

namespace helvo::agent::win {

namespace {

constexpr std::string_view input_log_target = "helvo_desktop_agent::backend::windows::input";
constexpr std::size_t watcher_stack_bytes = 256 * 1024;
constexpr const char* watcher_name = "girdi-izleme";

AgentError backend_error(std::string_view text) { return AgentError::make(ErrorCode::Backend, text); }

void watcher_body(const std::shared_ptr<std::atomic<bool>>& seen, StartupReporter<std::uint32_t> reporter) {
    MSG message{};
    // The queue exists before the thread id is reported, so a stop posted right after the start is kept.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    HWND window = CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        reporter.report(std::unexpected(backend_error("Girdi izleme penceresi kurulamadı.")));
        return;
    }
    RAWINPUTDEVICE devices[2] = {{1, 2, RIDEV_INPUTSINK, window}, {1, 6, RIDEV_INPUTSINK, window}};
    UINT registered = 0;
    if (RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE))) {
        registered = 2;
    } else if (RegisterRawInputDevices(devices, 1, sizeof(RAWINPUTDEVICE))) {
        registered = 1;
        log_warn(input_log_target, "klavye girdi izlemesi kurulamadı, yalnız fare izleniyor");
    } else {
        DestroyWindow(window);
        reporter.report(std::unexpected(backend_error("Kullanıcı girdisi izlenemiyor.")));
        return;
    }
    auto clean_up = [&] {
        RAWINPUTDEVICE removal[2] = {{1, 2, RIDEV_REMOVE, nullptr}, {1, 6, RIDEV_REMOVE, nullptr}};
        RegisterRawInputDevices(removal, registered, sizeof(RAWINPUTDEVICE));
        DestroyWindow(window);
    };
    if (!reporter.report(static_cast<std::uint32_t>(GetCurrentThreadId()))) {
        // Reported too late: the starter gave up on this thread, so nobody would ever stop it.
        clean_up();
        return;
    }
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_INPUT) {
            RAWINPUTHEADER header{};
            UINT size = sizeof header;
            const UINT read = GetRawInputData(reinterpret_cast<HRAWINPUT>(message.lParam), RID_HEADER, &header, &size,
                                              sizeof(RAWINPUTHEADER));
            // Injected input (ours too) arrives without a device handle; a physical device's carries one.
            if (read == sizeof header && header.hDevice != nullptr) seen->exchange(true);
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    clean_up();
}

}  // namespace

std::expected<void, AgentError> InputWatch::set(bool on) {
    stop();
    if (!on) return {};
    auto seen = std::make_shared<std::atomic<bool>>(false);
    auto [reporter, waiter] = make_startup_channel<std::uint32_t>();
    auto shared_reporter = std::make_shared<StartupReporter<std::uint32_t>>(std::move(reporter));
    auto thread = start_thread(watcher_name, watcher_stack_bytes, [seen, shared_reporter] {
        run_thread_body(watcher_name, [&] { watcher_body(seen, std::move(*shared_reporter)); });
    });
    if (!thread) {
        return std::unexpected(AgentError::make(ErrorCode::Internal, "Girdi izleme iş parçacığı başlatılamadı."));
    }
    auto thread_id = await_startup(waiter, *thread, startup_wait, "Girdi izleme başlamadı.");
    if (!thread_id) return std::unexpected(thread_id.error());
    running_ = Running{std::move(seen), std::move(*thread), *thread_id};
    return {};
}

void InputWatch::stop() {
    if (!running_) return;
    PostThreadMessageW(running_->thread_id, WM_QUIT, 0, 0);  // a failure leaves only the join, which still ends
    running_->thread.join();
    running_.reset();
}

std::expected<void, AgentError> send_mouse_inputs(ScreenPoint point, ClickKind kind) {
    if (!SetCursorPos(point.x, point.y)) return std::unexpected(backend_error(cursor_failed_message));
    std::vector<INPUT> inputs;
    for (std::uint32_t flags : mouse_input_flags(kind)) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        inputs.push_back(input);
    }
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent < inputs.size()) return std::unexpected(backend_error(mouse_input_failed_message));
    return {};
}

std::expected<void, AgentError> send_key_inputs(const InputWatch& watch, const KeyStroke& key) {
    if (!watch.running()) return std::unexpected(AgentError::make(ErrorCode::Internal, watcher_off_key_message));
    std::vector<INPUT> inputs;
    for (const KeyInput& k : key_inputs(key)) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = k.vk;
        input.ki.wScan = k.scan;
        input.ki.dwFlags = k.flags;
        inputs.push_back(input);
    }
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent < inputs.size()) return std::unexpected(backend_error(key_input_failed_message));
    return {};
}

}  // namespace helvo::agent::win
