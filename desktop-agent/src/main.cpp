// Entry of helvo-desktop-agent. The process ends with quick_exit: the stdin and hotkey threads are detached and
// may still be blocked, and nothing must run static destructors under them.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "agent.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "common/utf8.h"
#else
#include <csignal>
#endif

namespace {

int run(std::vector<std::string> args) {
    helvo::agent::AgentIo io;
    io.input = std::make_unique<helvo::agent::FdSource>(0);
    io.output = std::make_unique<helvo::agent::FileSink>(stdout);
    io.log_env = std::getenv("HELVO_AGENT_LOG");
    const int code = helvo::agent::agent_main(args, std::move(io));
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef _WIN32
    std::_Exit(code);  // mingw's runtime has no quick_exit; neither runs atexit handlers or static destructors
#else
    std::quick_exit(code);
#endif
}

}  // namespace

#ifdef _WIN32
// Wide arguments keep non-ASCII fixture paths intact; binary streams keep "\n" line ends and the bytes of UTF-8.
int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view arg(argv[i]);
        args.push_back(helvo::utf8::from_utf16(std::u16string(arg.begin(), arg.end())));
    }
    return run(std::move(args));
}
#else
int main(int argc, char** argv) {
    // A closed pipe must be a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
