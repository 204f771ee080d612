// Publisher signatures and marketplace installs: Ed25519 against RFC 8032's vectors, tokens signed by Node's crypto
// under the token rules, key validity at its exact bounds, the version rule, and the two commands in-process (the
// engine is not running, so no restart is asked for).

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../helvo_core/test_support.h"
#include "app_state.h"
#include "commands/dispatcher.h"
#include "common/base64.h"
#include "common/rfc3339.h"
#include "invoke_call.h"
#include "node_signer.h"
#include "services/packages/marketplace.h"

namespace helvo {
namespace {

namespace fs = std::filesystem;
namespace packages = services::packages;
using nlohmann::json;
using testing::node_sign;
using testing::read_file;
using testing::ScopedEnv;
using testing::SignedSet;
using testing::TempDir;
using testing::TokenCase;

std::vector<std::uint8_t> hex(std::string_view text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
    return out;
}

std::int64_t at(std::string_view rfc3339) { return *packages::parse_key_time(rfc3339); }

// A name with its bytes outside printable ASCII as \xNN, for failure messages.
std::string escaped(std::string_view name) {
    std::string out;
    for (const unsigned char c : name) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static constexpr char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 0x0F];
        }
    }
    return "\"" + out + "\"";
}

TEST(Ed25519, Rfc8032Vectors) {
    struct Vector {
        std::string public_key, message, signature;
    };
    const Vector vectors[] = {
        {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bb"
         "e2"
         "4655141438e7a100b"},
        {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302"
         "ae"
         "eb00d291612bb0c00"},
        {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed"
         "28"
         "dc027beceea1ec40a"},
    };
    for (const auto& v : vectors) {
        const auto message = hex(v.message);
        const std::string text(message.begin(), message.end());
        auto signature = hex(v.signature);
        EXPECT_TRUE(packages::ed25519_verify(hex(v.public_key), text, signature)) << v.message;
        signature[10] ^= 1;
        EXPECT_FALSE(packages::ed25519_verify(hex(v.public_key), text, signature)) << v.message;
        EXPECT_FALSE(packages::ed25519_verify(hex(v.public_key), text + "x", hex(v.signature))) << v.message;
    }
}

// The artifact of one small package, with Node's hash and a table trusting the signing key as "pub-dev-1".
class Tokens : public ::testing::Test {
protected:
    static constexpr const char* kHeader = R"({"alg":"EdDSA","typ":"JWT"})";

    packages::PackageArtifact artifact_with(const std::string& token) const {
        return packages::PackageArtifact{files_, hash_, token, "pub-dev-1"};
    }
    packages::PublisherKeyTable table(const std::string& public_key) const {
        return {{"pub-dev-1", public_key, "2020-01-01T00:00:00.000Z", "2026-10-31T23:59:59.000Z"}};
    }
    std::string claims(const std::string& extra = R"("iss":"helvo-publisher","aud":"helvo-package")") const {
        return "{\"h\":\"" + hash_ + "\"" + (extra.empty() ? "" : "," + extra) + "}";
    }

    std::map<std::string, std::string> files_ = {{"manifest.json", base64_encode(std::string(R"({"id":"p"})"))},
                                                 {"lib/a.js", base64_encode(std::string("a"))},
                                                 {"index.js", base64_encode(std::string("b"))}};
    std::string hash_ = packages::content_hash(files_);
    const std::int64_t now_ = at("2026-08-01T00:00:00Z");
};

TEST_F(Tokens, ContentHashMatchesNodeAndEveryByteCounts) {
    json files_json(files_);
    EXPECT_EQ(hash_, node_sign({}, files_json).content_hash);
    EXPECT_EQ(packages::content_hash({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Names sort by their bytes: "a" < "a/b" < "a0" < "b".
    std::map<std::string, std::string> tricky = {{"b", "AA=="}, {"a0", ""}, {"a/b", "Zg=="}, {"a", "eA=="}};
    EXPECT_EQ(packages::content_hash(tricky), node_sign({}, json(tricky)).content_hash);
}

TEST_F(Tokens, TokenRules) {
    const std::string hash = hash_;
    struct Case {
        TokenCase token;
        bool accepted;
        std::string what;
    };
    const std::vector<Case> cases = {
        {{kHeader, claims()}, true, "issuer and audience right"},
        {{R"({"alg":"EdDSA"})", claims("")}, true, "no iss, no aud"},
        {{kHeader, claims(R"("exp":1,"nbf":99999999999,"sub":7)")}, true, "past exp, future nbf"},
        {{kHeader, claims(R"("iss":["x","helvo-publisher"],"aud":["helvo-package"])")}, true, "arrays holding them"},
        {{kHeader, claims(R"("iss":5,"aud":{"a":1})")}, true, "values of another kind"},
        {{kHeader, claims(R"("iss":"helvo-publisher","aud":"baska")")}, false, "other audience"},
        {{kHeader, claims(R"("iss":"baska","aud":"helvo-package")")}, false, "other issuer"},
        {{kHeader, claims(R"("aud":[])")}, false, "empty audience list"},
        {{R"({"alg":"HS256","typ":"JWT"})", claims(), "hs256"}, false, "HS256"},
        {{R"({"alg":"none"})", claims(), "none"}, false, "none"},
        {{R"({"alg":"eddsa"})", claims()}, false, "alg in lower case"},
        {{R"({"typ":"JWT"})", claims()}, false, "no alg"},
        {{kHeader, claims(), "other"}, false, "another key"},
        {{kHeader, R"({"iss":"helvo-publisher"})"}, false, "no h"},
        {{kHeader, R"({"h":5})"}, false, "h not text"},
        {{kHeader, R"({"h":")" + std::string(64, '0') + R"("})"}, false, "other h"},
        {{R"({"alg":"EdDSA","alg":"EdDSA"})", claims()}, false, "repeated header member"},
        {{kHeader, "{\"h\":\"" + hash + "\",\"h\":\"" + hash + "\"}"}, false, "repeated claim"},
        {{kHeader, claims(R"("x":1})"), "key", true}, false, "padded segments"},
        {{kHeader, "[1]"}, false, "claims not an object"},
    };
    std::vector<TokenCase> tokens;
    for (const auto& c : cases) tokens.push_back(c.token);
    const SignedSet set = node_sign(tokens);
    ASSERT_EQ(set.tokens.size(), cases.size());
    const auto keys = table(set.public_key);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(packages::verify_package_signature(artifact_with(set.tokens[i]), keys, now_), cases[i].accepted)
            << cases[i].what;
    }

    // The same good token with the artifact changed anywhere, or the token damaged.
    const std::string good = set.tokens[0];
    auto artifact = artifact_with(good);
    ASSERT_TRUE(packages::verify_package_signature(artifact, keys, now_));
    std::string upper = hash_;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<std::pair<std::string, packages::PackageArtifact>> changed;
    changed.push_back({"upper-case hash", {files_, upper, good, "pub-dev-1"}});
    auto content = files_;
    content["index.js"] = base64_encode(std::string("c"));
    changed.push_back({"file content", {content, hash_, good, "pub-dev-1"}});
    auto renamed = files_;
    renamed["lib/b.js"] = renamed["lib/a.js"];
    renamed.erase("lib/a.js");
    changed.push_back({"file name", {renamed, hash_, good, "pub-dev-1"}});
    auto extra = files_;
    extra["x.js"] = "";
    changed.push_back({"one file more", {extra, hash_, good, "pub-dev-1"}});
    changed.push_back({"unknown key id", {files_, hash_, good, "pub-dev-2"}});
    changed.push_back({"two parts", {files_, hash_, good.substr(0, good.rfind('.')), "pub-dev-1"}});
    changed.push_back({"four parts", {files_, hash_, good + ".x", "pub-dev-1"}});
    std::string bad_char = good;
    bad_char[bad_char.rfind('.') + 1] = '+';
    changed.push_back({"standard alphabet in the signature", {files_, hash_, bad_char, "pub-dev-1"}});
    for (const auto& [what, a] : changed) EXPECT_FALSE(packages::verify_package_signature(a, keys, now_)) << what;

    EXPECT_FALSE(packages::verify_package_signature(artifact, table(set.public_key + "A"), now_));
    EXPECT_FALSE(packages::verify_package_signature(artifact, table(set.public_key.substr(1)), now_));
}

TEST_F(Tokens, KeyBoundsAreInclusive) {
    const SignedSet set = node_sign({{kHeader, claims()}});
    auto artifact = artifact_with(set.tokens[0]);
    const packages::PublisherKeyTable keys = {
        {"pub-prod-1", set.public_key, "2026-07-27T00:00:00.000Z", std::nullopt},
        {"pub-dev-1", set.public_key, "2020-01-01T00:00:00.000Z", "2026-10-31T23:59:59.000Z"},
        {"broken-bounds", set.public_key, "dün", "yarın"},
    };
    struct Case {
        std::string key;
        std::string now;
        bool accepted;
    };
    for (const Case& c :
         {Case{"pub-prod-1", "2026-07-26T23:59:59.999Z", false}, Case{"pub-prod-1", "2026-07-27T00:00:00.000Z", true},
          Case{"pub-prod-1", "2099-01-01T00:00:00Z", true}, Case{"pub-dev-1", "2020-01-01T00:00:00.000Z", true},
          Case{"pub-dev-1", "2019-12-31T23:59:59.999Z", false}, Case{"pub-dev-1", "2026-10-31T23:59:59.000Z", true},
          Case{"pub-dev-1", "2026-10-31T23:59:59.001Z", false}, Case{"broken-bounds", "1990-01-01T00:00:00Z", true}}) {
        artifact.signer_key_id = c.key;
        EXPECT_EQ(packages::verify_package_signature(artifact, keys, at(c.now)), c.accepted)
            << c.key << " at " << c.now;
    }
}

// The hash joins names and values with line feeds, so one file whose name holds line feeds hashes like the two
// files a publisher signed. Names that cannot stand for exactly one file are refused before hashing; every
// artifact below carries a correct hash and a token over it.
TEST_F(Tokens, NamesThatAreNotOneFileAreRefusedEvenWhenSigned) {
    const std::map<std::string, std::string> signed_files = {{"a", "QUFBQQ=="}, {"b", "QkJCQg=="}};
    const std::map<std::string, std::string> forged = {{"a\nQUFBQQ==\nb", "QkJCQg=="}};
    ASSERT_EQ(packages::content_hash(forged), packages::content_hash(signed_files))
        << "the forgery this guards against";

    struct Case {
        std::string name;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"", false},
        {"/abs.js", false},
        {"a\\b.js", false},
        {"C:x.js", false},
        {".", false},
        {"..", false},
        {"./a.js", false},
        {"a/./b.js", false},
        {"a/../b.js", false},
        {"a/..", false},
        {"a//b.js", false},
        {"a/", false},
        {"a\tb.js", false},
        {"a\rb.js", false},
        {"a\x7f.js", false},
        {"a\xc2\x85"
         "b.js",
         false},
        {"a\xff.js", false},
        {"index.js", true},
        {"lib/a.js", true},
        {".gizli", true},
        {"a..b.js", true},
        {"...", true},
        {"şablon/ğ.js", true},
        {"a b/c d.js", true},
    };
    std::vector<std::map<std::string, std::string>> file_sets = {forged};
    for (const Case& c : cases) file_sets.push_back({{"index.js", "eA=="}, {c.name, "eQ=="}});
    std::vector<TokenCase> tokens;
    for (const auto& files : file_sets)
        tokens.push_back({kHeader, "{\"h\":\"" + packages::content_hash(files) + "\"}"});
    const SignedSet set = node_sign(tokens);
    const auto keys = table(set.public_key);

    EXPECT_FALSE(packages::verify_package_signature(
        {forged, packages::content_hash(forged), set.tokens[0], "pub-dev-1"}, keys, now_));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& files = file_sets[i + 1];
        EXPECT_EQ(packages::verify_package_signature(
                      {files, packages::content_hash(files), set.tokens[i + 1], "pub-dev-1"}, keys, now_),
                  cases[i].accepted)
            << escaped(cases[i].name);
    }
}

TEST(BuiltinKeys, TwoEd25519KeysWithTheirBounds) {
    const auto& keys = packages::builtin_publisher_keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].key_id, "pub-prod-1");
    EXPECT_EQ(keys[0].valid_from, "2026-07-27T00:00:00.000Z");
    EXPECT_EQ(keys[0].valid_until, std::nullopt);
    EXPECT_EQ(keys[1].key_id, "pub-dev-1");
    EXPECT_EQ(keys[1].valid_until, "2026-10-31T23:59:59.000Z");
    for (const auto& key : keys) {
        EXPECT_EQ(key.public_key.size(), 43u);
        auto raw = base64url_decode(key.public_key);
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(raw->size(), 32u);
    }
}

TEST(Versions, ParseAndMinimumVersion) {
    using V = std::array<std::uint64_t, 3>;
    struct Case {
        std::string text;
        V version;
    };
    for (const Case& c :
         {Case{"0.8.3", {0, 8, 3}}, Case{"  vv1.2.3-beta+5 ", {1, 2, 3}}, Case{"0.8", {0, 8, 0}}, Case{"1", {1, 0, 0}},
          Case{"a.b.c", {0, 0, 0}}, Case{"1.x.3", {1, 0, 3}}, Case{"1.2.3.4", {1, 2, 3}},
          Case{"18446744073709551616.1", {0, 1, 0}}, Case{"18446744073709551615", {UINT64_MAX, 0, 0}},
          Case{"V1.2", {0, 2, 0}}, Case{"1..3", {1, 0, 3}}, Case{"", {0, 0, 0}}}) {
        EXPECT_EQ(packages::parse_version(c.text), c.version) << c.text;
    }
    auto manifest_asking = [](const std::string& version) {
        return std::map<std::string, std::string>{
            {"manifest.json", base64_encode(std::string(R"({"id":"p","minPlatformVersion":")" + version + "\"}"))}};
    };
    for (const std::string ok : {"0.8.3", "0.8", "v0.8.3", "0.8.3-beta", "sürüm yok", "0.8.2"}) {
        EXPECT_EQ(packages::minimum_version_refusal(manifest_asking(ok), "0.8.3"), std::nullopt) << ok;
    }
    for (const std::string newer : {"0.8.4", "0.9", "1"}) {
        EXPECT_EQ(packages::minimum_version_refusal(manifest_asking(newer), "0.8.3"),
                  "Bu iş akışı Helvo " + newer +
                      " veya üstünü ister; kurulu sürüm 0.8.3. Helvo'yu güncelleyip tekrar yükleyin.");
    }
    for (const auto& files : std::vector<std::map<std::string, std::string>>{
             {},
             {{"manifest.json", "bm90IGpzb24"}},
             {{"manifest.json", base64_encode(std::string("[]"))}},
             {{"manifest.json", base64_encode(std::string(R"({"minPlatformVersion":9})"))}},
             {{"sub/manifest.json", manifest_asking("9.0.0").at("manifest.json")}}}) {
        EXPECT_EQ(packages::minimum_version_refusal(files, "0.8.3"), std::nullopt);
    }
}

// ---- the commands, in-process with HOME pointed at a test folder and the test's key trusted

struct Outcome {
    bool ok = false;
    json value;
};

class MarketplaceCommands : public ::testing::Test {
protected:
    MarketplaceCommands() : home_env_("HOME", home_.path().string()) {
        const SignedSet probe = node_sign({});
        public_key_ = probe.public_key;
        state_->publisher_keys = std::make_shared<const packages::PublisherKeyTable>(
            packages::PublisherKeyTable{{"pub-prod-1", public_key_, "2000-01-01T00:00:00Z", std::nullopt}});
    }

    fs::path store() const { return home_.path() / ".config/helvo/automations"; }

    Outcome invoke(const std::string& cmd, json args) {
        std::promise<Outcome> promise;
        auto future = promise.get_future();
        InvokeCall call;
        call.cmd = cmd;
        call.args = std::move(args);
        call.window_label = "main";
        call.responder = Responder([&promise](bool ok, std::string text) {
            promise.set_value({ok, json::parse(text)});
        });
        commands::dispatch_call(state_, std::move(call));
        return future.get();
    }

    // An artifact of these files (values already base64) signed by a key the tests cannot reach: the probe's key
    // differs per node_sign call, so every artifact is signed together with its own key, and the table is updated.
    json signed_artifact(const std::map<std::string, std::string>& files) {
        const std::string hash = packages::content_hash(files);
        const SignedSet set = node_sign({{R"({"alg":"EdDSA"})", "{\"h\":\"" + hash + "\"}"}});
        state_->publisher_keys = std::make_shared<const packages::PublisherKeyTable>(
            packages::PublisherKeyTable{{"pub-prod-1", set.public_key, "2000-01-01T00:00:00Z", std::nullopt}});
        return {{"files", files}, {"contentHash", hash}, {"signature", set.tokens[0]}, {"signerKeyId", "pub-prod-1"}};
    }

    static std::string b64(const std::string& text) { return base64_encode(text); }

    TempDir home_;
    ScopedEnv home_env_;
    std::string public_key_;
    std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
};

const std::string kSignatureRefused = "Paket imzası doğrulanamadı (kurcalanmış veya güvenilmeyen yayıncı).";

TEST_F(MarketplaceCommands, InstallReplacesWholesaleAndUninstallRemoves) {
    auto first = invoke(
        "marketplace_install",
        {{"automationId", "paket"},
         {"artifact", signed_artifact({{"manifest.json", b64("{}")}, {"index.js", b64("v1")}, {"eski.js", b64("")}})}});
    ASSERT_TRUE(first.ok) << first.value;
    EXPECT_EQ(first.value, "paket");
    auto second = invoke(
        "marketplace_install",
        {{"automationId", "paket"},
         {"artifact",
          signed_artifact({{"manifest.json", b64("{}")}, {"index.js", b64("v2")}, {"lib/derin/a.js", b64("a")}})}});
    ASSERT_TRUE(second.ok) << second.value;
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(store()))
        names.insert(fs::relative(e.path(), store()).string());
    EXPECT_EQ(names, (std::set<std::string>{"paket", "paket/index.js", "paket/lib", "paket/lib/derin",
                                            "paket/lib/derin/a.js", "paket/manifest.json"}));
    EXPECT_EQ(read_file(store() / "paket/index.js"), "v2");

    auto verify = invoke("marketplace_verify", {{"artifact", signed_artifact({{"a", b64("x")}})}});
    EXPECT_EQ(verify.value, true);

    EXPECT_EQ(invoke("marketplace_uninstall", {{"automationId", "paket"}}).value, nullptr);
    EXPECT_FALSE(fs::exists(store() / "paket"));
    EXPECT_EQ(invoke("marketplace_uninstall", {{"automationId", "paket"}}).value, nullptr);
}

TEST_F(MarketplaceCommands, RefusalsLeaveTheInstalledPackageAlone) {
    ASSERT_TRUE(invoke("marketplace_install",
                       {{"automationId", "paket"}, {"artifact", signed_artifact({{"index.js", b64("eski")}})}})
                    .ok);
    struct Case {
        std::string id;
        std::map<std::string, std::string> files;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a/b", {{"index.js", b64("x")}}, "Güvensiz paket id: a/b"},
        {"..", {{"index.js", b64("x")}}, "Güvensiz paket id: .."},
        // Names that are no plain path inside the package fail the signature check, though signed.
        {"paket", {{"index.js", b64("yeni")}, {"../kacak.js", b64("x")}}, kSignatureRefused},
        {"paket", {{"index.js", b64("yeni")}, {"/abs.js", b64("x")}}, kSignatureRefused},
        {"paket", {{"index.js", b64("yeni")}, {"a\\b.js", b64("x")}}, kSignatureRefused},
        {"paket", {{"index.js", b64("yeni")}, {"C:x.js", b64("x")}}, kSignatureRefused},
        {"paket", {{"index.js", b64("yeni")}, {"a.js\nYQ==\nb.js", b64("x")}}, kSignatureRefused},
        // Plain, but with ".." inside a name: the install's own rule.
        {"paket", {{"index.js", b64("yeni")}, {"a..b.js", b64("x")}}, "Güvensiz dosya yolu: a..b.js"},
        {"paket", {{"index.js", b64("yeni")}, {"manifest.json", "bm90IGpzb24"}}, ""},
        {"paket", {{"index.js", b64("yeni")}, {"a.js", "YQ"}}, ""},
        {"paket", {{"index.js", b64("yeni")}, {"dosya", b64("x")}, {"dosya/alt.js", b64("y")}}, ""},
        {"paket",
         {{"manifest.json", b64(R"({"minPlatformVersion":"0.8.4"})")}},
         "Bu iş akışı Helvo 0.8.4 veya üstünü ister; kurulu sürüm 0.8.3. Helvo'yu güncelleyip tekrar yükleyin."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id + " " + json(c.files).dump());
        auto answer = invoke("marketplace_install", {{"automationId", c.id}, {"artifact", signed_artifact(c.files)}});
        EXPECT_FALSE(answer.ok);
        const std::string text = answer.value.get<std::string>();
        if (!c.error.empty()) {
            EXPECT_EQ(text, c.error);
        } else {
            EXPECT_TRUE(text.find(" base64 çözülemedi: ") != std::string::npos ||
                        text.find(" yazılamadı: ") != std::string::npos || text.starts_with("File exists") ||
                        text.starts_with("Not a directory"))
                << text;
        }
        EXPECT_EQ(read_file(store() / "paket/index.js"), "eski");
        for (const auto& e : fs::directory_iterator(store())) EXPECT_EQ(e.path().filename(), "paket");
    }

    // A publisher's two signed files presented as one file whose name carries the other: same hash, same token.
    json forged = signed_artifact({{"a", b64("AAAA")}, {"b", b64("BBBB")}});
    forged["files"] = {{"a\n" + b64("AAAA") + "\nb", b64("BBBB")}};
    EXPECT_EQ(invoke("marketplace_verify", {{"artifact", forged}}).value, false);
    EXPECT_EQ(invoke("marketplace_install", {{"automationId", "paket"}, {"artifact", forged}}).value,
              kSignatureRefused);
    EXPECT_EQ(invoke("marketplace_install", {{"automationId", "yeni"}, {"artifact", forged}}).value, kSignatureRefused);
    EXPECT_EQ(read_file(store() / "paket/index.js"), "eski");
    for (const auto& e : fs::directory_iterator(store())) EXPECT_EQ(e.path().filename(), "paket");

    json tampered = signed_artifact({{"index.js", b64("yeni")}});
    tampered["files"]["index.js"] = b64("kurcalanmış");
    auto refused = invoke("marketplace_install", {{"automationId", "paket"}, {"artifact", tampered}});
    EXPECT_EQ(refused.value, kSignatureRefused);
    EXPECT_EQ(invoke("marketplace_verify", {{"artifact", tampered}}).value, false);
    EXPECT_EQ(read_file(store() / "paket/index.js"), "eski");

    auto missing = invoke("marketplace_verify", {{"artifact", {{"files", json::object()}}}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.value, "invalid args `artifact` for command `marketplace_verify`: missing field `contentHash`");
}

TEST_F(MarketplaceCommands, UninstallRefusesAFolderLeadingOutOfTheStore) {
    TempDir outside;
    testing::write_file(outside.path() / "kalsin.js", "x");
    fs::create_directories(store());
    fs::create_symlink(outside.path(), store() / "bag");
    EXPECT_EQ(invoke("marketplace_uninstall", {{"automationId", "bag"}}).value, "Paket dizini beklenen konumda değil");
    EXPECT_TRUE(fs::exists(outside.path() / "kalsin.js"));

    ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(invoke("marketplace_uninstall", {{"automationId", "bag"}}).value, "Home dizini bulunamadı");
}

}  // namespace
}  // namespace helvo
