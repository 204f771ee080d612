// helvo's entry. Provisional: opens the window with the embedded page and routes the page's commands to the
// dispatcher, or runs the self-test with --smoke. The full start-up sequence (logger, crash marker,
// configuration, keys, services in AppState, engine launch) replaces this body.

#include <cstdio>
#include <memory>
#include <string_view>

#include "app_context.h"
#include "app_state.h"
#include "asset_table.h"
#include "commands/mod.h"
#include "engine_launch.h"
#include "events.h"
#include "invoke_call.h"
#include "platform/window_host.h"
#include "smoke.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--smoke") {
      return helvo::run_smoke_mode({
          .find_resource_dir = [] { return helvo::find_engine_resource_dir(nullptr); },
          .agent_path = [](const std::filesystem::path& dir) -> std::optional<std::string> {
            auto agent = helvo::desktop_agent_path(dir);
            if (!agent) return std::nullopt;
            return helvo::strip_extended_length_prefix(helvo::path_text(*agent));
          },
      });
    }
  }

  const helvo::AppContext context = helvo::generate_context(helvo::embedded_assets());
  auto emitter = std::make_shared<helvo::EventEmitter>();
  auto state = std::make_shared<helvo::AppState>();
  helvo::CommandRouter router = [state](helvo::InvokeRequest request, helvo::InvokeResponder respond) {
    helvo::InvokeCall call;
    call.cmd = std::move(request.command);
    call.args = std::move(request.args);
    call.window_label = std::move(request.window_label);
    call.responder = helvo::Responder([respond = std::move(respond)](bool ok, std::string json_text) mutable {
      respond(helvo::InvokeResult{ok, std::move(json_text)});
    });
    helvo::dispatch_call(state, std::move(call));
  };
  auto host = helvo::make_window_host(context, emitter, router);
  if (!host) {
    std::fprintf(stderr, "[helvo] %s\n", host.error().c_str());
    return 1;
  }
  emitter->set_sink(*host);
  return (*host)->run();
}
