// The entry of helvo-desktop-agent on Linux.
#include <csignal>
#include <string>
#include <vector>

#include "platform/process.h"

int main(int argc, char** argv) {
    // A closed pipe must be a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    helvo::agent::platform::run_agent_process(std::vector<std::string>(argv + 1, argv + argc));
}
