#pragma once
// Package files made by tools nobody here wrote: Python's zipfile (entries with any name, kind and header) and
// Info-ZIP's zip (a folder as the command line packs it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../helvo_core/test_support.h"

namespace helvo::testing {

// One archive entry for Python's zipfile. `kind` "file", "dir" (a directory entry) or "link" (a symbolic link
// whose target is `data`); `declared_size` rewrites the uncompressed size both headers give (a lying header).
struct ZipEntrySpec {
    std::string name;
    std::string data;
    std::string kind = "file";
    long declared_size = -1;
    bool deflate = false;
};

inline std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

inline void python_zip(const std::filesystem::path& archive, const std::vector<ZipEntrySpec>& entries) {
    nlohmann::json spec = nlohmann::json::array();
    for (const auto& e : entries) {
        spec.push_back({{"name", e.name},
                        {"data", e.data},
                        {"kind", e.kind},
                        {"declared", e.declared_size},
                        {"deflate", e.deflate}});
    }
    const std::filesystem::path spec_file = archive.string() + ".spec.json";
    write_file(spec_file, spec.dump());
    static const char* script = R"PY(
import json, struct, sys, zipfile
spec = json.load(open(sys.argv[1], encoding='utf-8'))
out = sys.argv[2]
with zipfile.ZipFile(out, 'w') as z:
    for e in spec:
        info = zipfile.ZipInfo(e['name'])
        info.compress_type = zipfile.ZIP_DEFLATED if e['deflate'] else zipfile.ZIP_STORED
        if e['kind'] == 'dir':
            info.external_attr = (0o40755 << 16) | 0x10
        elif e['kind'] == 'link':
            info.create_system = 3
            info.external_attr = 0o120777 << 16
        else:
            info.external_attr = 0o100644 << 16
        z.writestr(info, e['data'].encode('utf-8'))
data = bytearray(open(out, 'rb').read())
for e in spec:
    if e['declared'] < 0:
        continue
    name = e['name'].encode('utf-8')
    pos = 0
    while True:
        pos = data.find(b'PK\x03\x04', pos)
        if pos < 0: break
        n = struct.unpack_from('<H', data, pos + 26)[0]
        if data[pos + 30:pos + 30 + n] == name:
            struct.pack_into('<I', data, pos + 22, e['declared'])
        pos += 4
    pos = 0
    while True:
        pos = data.find(b'PK\x01\x02', pos)
        if pos < 0: break
        n = struct.unpack_from('<H', data, pos + 28)[0]
        if data[pos + 46:pos + 46 + n] == name:
            struct.pack_into('<I', data, pos + 24, e['declared'])
        pos += 4
open(out, 'wb').write(data)
)PY";
    const std::filesystem::path script_file = archive.string() + ".make.py";
    write_file(script_file, script);
    const std::string command = "python3 " + shell_quote(script_file.string()) + " " + shell_quote(spec_file.string()) +
                                " " + shell_quote(archive.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::remove(spec_file);
    std::filesystem::remove(script_file);
}

// `zip -r -y` of the folder's content (links stored as links), run inside the folder.
inline void info_zip(const std::filesystem::path& archive, const std::filesystem::path& folder) {
    const std::string command =
        "cd " + shell_quote(folder.string()) + " && zip -q -r -y " + shell_quote(archive.string()) + " .";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace helvo::testing
