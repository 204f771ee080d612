#pragma once
// Publisher tokens made by Node's crypto (an oracle nobody here wrote): a fresh Ed25519 key pair, and for each
// case a compact token over the given header and claims texts, signed as the case says.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_paths.h"
#include "../helvo_core/test_support.h"

namespace helvo::testing {

inline const std::string node_program = helvo::testing::binary_path("/src/resources/node");

// `sign`: "key" (the pair's key), "other" (another Ed25519 key), "hs256" (HMAC over the pair's public key bytes),
// "none" (an empty signature). Segments are base64url without fill unless `padded`. "${HASH}" in the claims stands
// for Node's content hash of the files given.
struct TokenCase {
    std::string header;
    std::string claims;
    std::string sign = "key";
    bool padded = false;
};

struct SignedSet {
    std::string public_key;           // base64url of the raw 32 bytes
    std::vector<std::string> tokens;  // one per case
    std::string content_hash;         // Node's hash of the files given
};

inline SignedSet node_sign(const std::vector<TokenCase>& cases,
                           const nlohmann::json& files = nlohmann::json::object()) {
    nlohmann::json input = {{"cases", nlohmann::json::array()}, {"files", files}};
    for (const auto& c : cases) {
        input["cases"].push_back({{"header", c.header}, {"claims", c.claims}, {"sign", c.sign}, {"padded", c.padded}});
    }
    TempDir dir;
    write_file(dir.path() / "in.json", input.dump());
    write_file(dir.path() / "sign.js", R"JS(
const crypto = require('crypto');
const fs = require('fs');
const input = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const pair = crypto.generateKeyPairSync('ed25519');
const other = crypto.generateKeyPairSync('ed25519');
const raw = pair.publicKey.export({ format: 'der', type: 'spki' }).subarray(12);
const b64 = (buf, padded) => {
  const t = Buffer.from(buf).toString('base64').replace(/\+/g, '-').replace(/\//g, '_');
  return padded ? t : t.replace(/=+$/, '');
};
const names = Object.keys(input.files).sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
const hash = crypto.createHash('sha256');
for (const n of names) hash.update(Buffer.concat([Buffer.from(n), Buffer.from('\n'), Buffer.from(input.files[n]), Buffer.from('\n')]));
const contentHash = hash.digest('hex');
const tokens = input.cases.map((c) => {
  const claims = c.claims.split('${HASH}').join(contentHash);
  const signingInput = b64(Buffer.from(c.header, 'utf8'), c.padded) + '.' + b64(Buffer.from(claims, 'utf8'), c.padded);
  let sig;
  if (c.sign === 'key') sig = crypto.sign(null, Buffer.from(signingInput), pair.privateKey);
  else if (c.sign === 'other') sig = crypto.sign(null, Buffer.from(signingInput), other.privateKey);
  else if (c.sign === 'hs256') sig = crypto.createHmac('sha256', raw).update(signingInput).digest();
  else sig = Buffer.alloc(0);
  return signingInput + '.' + b64(sig, c.padded);
});
process.stdout.write(JSON.stringify({ publicKey: b64(raw, false), tokens, contentHash }));
)JS");
    const std::string command = node_program + " " + (dir.path() / "sign.js").string() + " " +
                                (dir.path() / "in.json").string() + " > " + (dir.path() / "out.json").string();
    SignedSet out;
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << command;
        return out;
    }
    auto result = nlohmann::json::parse(read_file(dir.path() / "out.json"));
    out.public_key = result["publicKey"];
    out.tokens = result["tokens"].get<std::vector<std::string>>();
    out.content_hash = result["contentHash"];
    return out;
}

}  // namespace helvo::testing
