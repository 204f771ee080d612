// A marketplace package end to end: helvo-bridge trusting a publisher key of the test's own, the stand-in engine
// asked about the change and restarted, and the installed package in the engine's list; a tampered artifact is
// refused and leaves the installed package as it was.

#include <gtest/gtest.h>

#include "../engine_runs/bridge_session.h"
#include "common/base64.h"
#include "node_signer.h"

namespace helvo::e2e {
namespace {

std::string b64(const std::string& text) { return base64_encode(text); }

class MarketplaceE2E : public ::testing::Test {
protected:
    // An artifact of `files` signed by a fresh key, written into the key table the bridge will trust.
    json signed_artifact(const json& files) {
        const auto set = testing::node_sign(
            {{R"({"alg":"EdDSA","typ":"JWT"})", R"({"aud":"helvo-package","h":"${HASH}","iss":"helvo-publisher"})"}},
            files);
        write_text(keys_file(), json::array({{{"keyId", "pub-test-1"},
                                              {"publicKey", set.public_key},
                                              {"validFrom", "2020-01-01T00:00:00Z"},
                                              {"validUntil", nullptr}}})
                                    .dump());
        return {{"files", files},
                {"contentHash", set.content_hash},
                {"signature", set.tokens[0]},
                {"signerKeyId", "pub-test-1"}};
    }

    fs::path keys_file() const { return home_.path() / "publisher-keys.json"; }
    fs::path store() const { return home_.path() / ".config/helvo/automations"; }

    int engine_ready_count(BridgeSession& bridge) {
        int n = 0;
        for (const auto& [name, payload] : bridge.events()) n += name == "sidecar:engine_ready";
        return n;
    }

    TempHome home_;
};

TEST_F(MarketplaceE2E, ASignedPackageInstallsRestartsTheEngineAndIsListed) {
    const json files = {{"manifest.json", b64(R"({"id":"pazar","name":"Pazar Paketi"})")},
                        {"index.js", b64("module.exports = {};")}};
    const json artifact = signed_artifact(files);
    BridgeSession bridge(home_.path(), {{"HELVO_BRIDGE_PUBLISHER_KEYS", keys_file().string()}});
    ASSERT_TRUE(bridge.wait_engine_ready());

    auto installed = bridge.call("marketplace_install", {{"automationId", "pazar"}, {"artifact", artifact}});
    ASSERT_TRUE(installed.ok) << installed.value;
    EXPECT_EQ(installed.value, "pazar");
    ASSERT_TRUE(bridge.wait_event("sidecar:restarting").has_value());
    // The answer comes once the new engine is ready.
    EXPECT_EQ(engine_ready_count(bridge), 2);

    auto listed = bridge.call("automation_list");
    ASSERT_TRUE(listed.ok) << listed.value;
    EXPECT_NE(std::find(listed.value.begin(), listed.value.end(), json{{"id", "pazar"}, {"name", "Pazar Paketi"}}),
              listed.value.end())
        << listed.value;

    // Tampered after signing: refused, the installed package untouched, the engine left alone.
    json tampered = artifact;
    tampered["files"]["index.js"] = b64("require('child_process');");
    auto refused = bridge.call("marketplace_install", {{"automationId", "pazar"}, {"artifact", tampered}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "Paket imzası doğrulanamadı (kurcalanmış veya güvenilmeyen yayıncı).");
    EXPECT_EQ(read_text(store() / "pazar/index.js"), "module.exports = {};");
    EXPECT_EQ(bridge.call("marketplace_verify", {{"artifact", tampered}}).value, false);
    EXPECT_EQ(bridge.call("marketplace_verify", {{"artifact", artifact}}).value, true);

    auto removed = bridge.call("marketplace_uninstall", {{"automationId", "pazar"}});
    EXPECT_TRUE(removed.ok) << removed.value;
    EXPECT_FALSE(fs::exists(store() / "pazar"));
    EXPECT_EQ(bridge.finish(), 0);
}

TEST_F(MarketplaceE2E, AnUnreadableKeyTableStopsTheBridge) {
    write_text(keys_file(),
               R"([{"keyId":"k","publicKey":"kısa","validFrom":"2020-01-01T00:00:00Z","validUntil":null}])");
    BridgeSession bridge(home_.path(), {{"HELVO_BRIDGE_PUBLISHER_KEYS", keys_file().string()}});
    EXPECT_NE(bridge.finish(), 0);
    EXPECT_NE(bridge.stderr_text().find("HELVO_BRIDGE_PUBLISHER_KEYS"), std::string::npos) << bridge.stderr_text();
}

}  // namespace
}  // namespace helvo::e2e
