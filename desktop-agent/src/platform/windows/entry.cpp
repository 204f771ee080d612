// The entry of helvo-desktop-agent on Windows: wmain (linked with -municode).
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "platform/process.h"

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
    helvo::agent::platform::run_agent_process(std::move(args));
}
