// Starts the stand-in engine through the bridge, prints the engine's pid on one line, then sleeps until killed.
#include <chrono>
#include <cstdio>
#include <thread>

#include "standin_control.h"
#include "test_paths.h"
#include "services/engine/bridge.h"

int main() {
    using namespace helvo;
    auto manager = services::engine::SidecarManager::create();
    static testing::StandinControl control;
    Environment env{{control.environment().first, control.environment().second}};
    services::engine::SidecarHost host;
    if (!services::engine::spawn_engine(host, *manager, helvo::testing::binary_path("/src/resources/node"),
                                        {helvo::testing::source_path("/engine-standin/engine.js")}, env))
        return 1;
    auto info = control.request("standin.info");
    if (!info.ok) return 2;
    std::printf("%lld\n", info.value["pid"].get<long long>());
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(60));
}
