// helvo's entry: the self-test when "--smoke" is one of the arguments, otherwise the normal start (the services,
// then the window with the embedded page, whose commands go to the dispatcher).

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "app_context.h"
#include "app_state.h"
#include "asset_table.h"
#include "commands/dispatcher.h"
#include "commands/frontend_log.h"
#include "commands/updater.h"
#include "services/diagnostics/log.h"
#include "services/engine/launch.h"
#include "events.h"
#include "invoke_call.h"
#include "platform/window_host.h"
#include "smoke.h"
#include "startup.h"

namespace {

int run_smoke() {
    return helvo::run_smoke_mode({
        .find_resource_dir = [] { return helvo::services::engine::find_engine_resource_dir(nullptr); },
        .agent_path = [](const std::filesystem::path& dir) -> std::optional<std::string> {
            auto agent = helvo::services::engine::desktop_agent_path(dir);
            if (!agent) return std::nullopt;
            return helvo::services::engine::strip_extended_length_prefix(helvo::services::engine::path_text(*agent));
        },
    });
}

// The window application: the context, the host with the dispatcher and the set-up hook, then its event loop
// until the last window closes.
std::expected<int, helvo::StartupStop> open_window(helvo::StartedApp& app) {
    std::optional<helvo::AppContext> context;
    if (auto stop = helvo::run_on_large_stack([&] { context = helvo::generate_context(helvo::embedded_assets()); })) {
        return std::unexpected(std::move(*stop));
    }

    helvo::platform::CommandRouter router = [state = app.state](helvo::platform::InvokeRequest request,
                                                                helvo::platform::InvokeResponder respond) {
        helvo::InvokeCall call;
        call.cmd = std::move(request.command);
        call.args = std::move(request.args);
        call.window_label = std::move(request.window_label);
        call.responder = helvo::Responder([respond = std::move(respond)](bool ok, std::string json_text) mutable {
            respond(helvo::platform::InvokeResult{ok, std::move(json_text)});
        });
        helvo::commands::dispatch_call(state, std::move(call));
    };
    helvo::platform::WindowHostOptions options;
    options.on_ready = [&app](helvo::platform::WindowHost& host) { helvo::setup_app(app, {.windows = &host}); };
    // A page that says it is ready is a new page: what the one before it left waiting in the log is written.
    options.on_page_ready = [](std::string_view label) { helvo::commands::page_log_waits().end_page(label); };
    options.log = [](const std::string& line) { helvo::services::diagnostics::warn("helvo_lib::window", "{}", line); };

    auto host = helvo::platform::make_window_host(*context, app.events, std::move(router), std::move(options));
    if (!host) {
        return std::unexpected(helvo::StartupStop{"[helvo] Helvo uygulaması oluşturulamadı: " + host.error()});
    }
    app.events->set_sink(*host);
    if (app.state->updater) {
        // After a staged update: a normal exit's clean-up, then a fresh start of the new version.
        app.state->updater->restart = [weak = std::weak_ptr<helvo::platform::WindowHost>(*host)] {
            helvo::remove_crash_marker();
            helvo::commands::page_log_waits().end_all();
            if (auto window_host = weak.lock()) {
                const std::string failure = window_host->restart();
                helvo::services::diagnostics::error(helvo::updater_log_target,
                                                    "[helvo] updater: yeniden başlatılamadı: {}", failure);
            }
        };
    }
    return (*host)->run();
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--smoke") return run_smoke();
    }
    const int status = helvo::run_app(open_window);
    helvo::commands::page_log_waits().end_all();
    // The services' tasks (the alarm ticker, the engine's readers) still run on other threads: the process ends
    // here without tearing down what they use.
    std::fflush(stdout);
    std::fflush(stderr);
    std::quick_exit(status);
}
