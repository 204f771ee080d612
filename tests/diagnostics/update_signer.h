#pragma once
// Release signatures made at test time by two makers nobody here wrote: the minisign tool (Debian's package) with
// a fresh key pair, and Node's crypto writing the same file format around its own Ed25519 key. Everything is
// handed over as the program receives it: base64 of the whole key or signature file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "../helvo_core/test_support.h"
#include "test_paths.h"
#include "common/base64.h"

namespace helvo::testing {

inline std::string file_base64(const std::filesystem::path& path) { return base64_encode(read_file(path)); }

inline std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A minisign key pair in `dir` (without a password).
struct MinisignKey {
    std::filesystem::path secret_file;
    std::string public_key;  // base64 of the public-key file
};

inline MinisignKey minisign_key(const std::filesystem::path& dir, const std::string& name) {
    MinisignKey key{dir / (name + ".key"), {}};
    const auto pub = dir / (name + ".pub");
    const std::string command = "minisign -G -W -f -p " + shell_quote(pub.string()) + " -s " +
                                shell_quote(key.secret_file.string()) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command;
        return key;
    }
    key.public_key = file_base64(pub);
    return key;
}

// The trusted comment a release of `version` is signed with, as minisign writes it for the staged file's name.
inline std::string release_comment(const std::string& version) {
    return "timestamp:1765000000\tfile:helvo-" + version + ".pkg";
}

// The signature of `file` by `key`: prehashed unless `legacy`; by default signed as the release of 0.9.0, the
// version the tests offer.
inline std::string minisign_sign(const MinisignKey& key, const std::filesystem::path& file, bool legacy = false,
                                 const std::string& trusted_comment = release_comment("0.9.0")) {
    const auto sig = std::filesystem::path(file.string() + ".minisig");
    const std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                                shell_quote(key.secret_file.string()) + " -m " + shell_quote(file.string()) + " -x " +
                                shell_quote(sig.string()) + " -t " + shell_quote(trusted_comment) + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command;
        return {};
    }
    return file_base64(sig);
}

// Node's crypto: a fresh Ed25519 key with key id `key_id` (16 hex digits, the bytes in file order), and a signature
// of `file` with algorithm `algorithm` ("ED" or "Ed") claiming that key id.
struct NodeSigned {
    std::string public_key;  // base64 of the public-key file
    std::string signature;   // base64 of the signature file
};

inline NodeSigned node_minisign(const std::filesystem::path& file, const std::string& algorithm,
                                const std::string& key_id = "0102030405060708") {
    TempDir dir;
    write_file(dir.path() / "sign.js", R"JS(
const crypto = require('crypto');
const fs = require('fs');
const [file, algorithm, keyIdHex] = process.argv.slice(2);
const pair = crypto.generateKeyPairSync('ed25519');
const raw = pair.publicKey.export({ format: 'der', type: 'spki' }).subarray(12);
const keyId = Buffer.from(keyIdHex, 'hex');
const data = fs.readFileSync(file);
const message = algorithm === 'ED' ? crypto.createHash('blake2b512').update(data).digest() : data;
const signature = crypto.sign(null, message, pair.privateKey);
const trusted = 'timestamp:1765000000\tfile:node.pkg';
const global = crypto.sign(null, Buffer.concat([signature, Buffer.from(trusted)]), pair.privateKey);
const b64 = (b) => Buffer.from(b).toString('base64');
const pub = 'untrusted comment: node public key\n' + b64(Buffer.concat([Buffer.from('Ed'), keyId, raw])) + '\n';
const sig = 'untrusted comment: node signature\n' +
  b64(Buffer.concat([Buffer.from(algorithm), keyId, signature])) + '\n' +
  'trusted comment: ' + trusted + '\n' + b64(global) + '\n';
process.stdout.write(JSON.stringify({ publicKey: b64(pub), signature: b64(sig) }));
)JS");
    const std::string node = helvo::testing::binary_path("/src/resources/node");
    const std::string command = node + " " + shell_quote((dir.path() / "sign.js").string()) + " " +
                                shell_quote(file.string()) + " " + algorithm + " " + key_id + " > " +
                                shell_quote((dir.path() / "out.json").string());
    NodeSigned out;
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command;
        return out;
    }
    const auto result = nlohmann::json::parse(read_file(dir.path() / "out.json"));
    out.public_key = result["publicKey"];
    out.signature = result["signature"];
    return out;
}

// The signature file with one of its lines replaced (0: untrusted comment, 1: signature, 2: trusted comment,
// 3: global signature), again as base64.
inline std::string with_signature_line(const std::string& signature_b64, int line, const std::string& text) {
    auto decoded = base64_decode(signature_b64);
    std::string file(decoded->begin(), decoded->end());
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        const auto lf = file.find('\n', start);
        lines.push_back(file.substr(start, lf - start));
        start = lf == std::string::npos ? file.size() : lf + 1;
    }
    lines.at(line) = text;
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return base64_encode(out);
}

}  // namespace helvo::testing
