// helvo's entry. Provisional: opens the window with the embedded page, or runs the self-test with --smoke.
// The full start-up sequence (logger, crash marker, configuration, keys, services) replaces this body.

#include <cstdio>
#include <memory>
#include <string_view>

#include "app_context.h"
#include "asset_table.h"
#include "events.h"
#include "platform/window_host.h"
#include "smoke.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--smoke") return helvo::run_smoke_mode({});
  }

  const helvo::AppContext context = helvo::generate_context(helvo::embedded_assets());
  auto emitter = std::make_shared<helvo::EventEmitter>();
  helvo::CommandRouter router = [](helvo::InvokeRequest request, helvo::InvokeResponder respond) {
    respond(helvo::InvokeResult::failure("Komut bulunamadı: " + request.command));
  };
  auto host = helvo::make_window_host(context, emitter, router);
  if (!host) {
    std::fprintf(stderr, "[helvo] %s\n", host.error().c_str());
    return 1;
  }
  emitter->set_sink(*host);
  return (*host)->run();
}
