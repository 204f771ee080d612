// The program helvo-desktop-agent: the system's entry (platform/<os>/entry.cpp) calls run_agent_process, which
// runs the agent on standard input and output. The process ends by end_process: the stdin and hotkey threads are
// detached and may still be blocked, and nothing must run static destructors under them.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "agent.h"
#include "platform/process.h"

namespace helvo::agent::platform {

void run_agent_process(std::vector<std::string> args) {
    AgentIo io;
    io.input = std::make_unique<FdSource>(0);
    io.output = std::make_unique<FileSink>(stdout);
    io.log_env = std::getenv("HELVO_AGENT_LOG");
    const int code = agent_main(args, std::move(io));
    std::fflush(stdout);
    std::fflush(stderr);
    end_process(code);
}

}  // namespace helvo::agent::platform
