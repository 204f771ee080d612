// The two stored blob layouts: what they refuse, what is authenticated, and agreement with Node's AES-256-GCM.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_paths.h"
#include "services/keys/crypto.h"

namespace helvo::services::keys {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes random_bytes(std::size_t n) {
    Bytes b(n);
    EXPECT_TRUE(fill_random(b).has_value());
    return b;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (auto b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

Bytes from_hex(const std::string& hex) {
    Bytes out;
    if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) return out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

Bytes as_bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Runs the Node oracle once over a batch of request lines and returns its answer lines. Every field is hex.
std::vector<std::string> node_oracle(const std::vector<std::string>& requests) {
    const auto input = std::filesystem::temp_directory_path() / ("gcm-oracle-" + to_hex(random_bytes(8)));
    {
        std::FILE* f = std::fopen(input.c_str(), "w");
        if (f == nullptr) return {};
        for (const auto& r : requests) std::fprintf(f, "%s\n", r.c_str());
        std::fclose(f);
    }
    const std::string cmd =
        "node '" + helvo::testing::source_path("/tests/keys/gcm_oracle.cjs") + "' < '" + input.string() + "'";
    std::vector<std::string> lines;
    if (std::FILE* pipe = ::popen(cmd.c_str(), "r")) {
        std::string out;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
        ::pclose(pipe);
        std::size_t pos = 0;
        for (std::size_t nl; (nl = out.find('\n', pos)) != std::string::npos; pos = nl + 1) {
            lines.push_back(out.substr(pos, nl - pos));
        }
    }
    std::filesystem::remove(input);
    return lines;
}

std::string field(std::span<const std::uint8_t> bytes) { return bytes.empty() ? "-" : to_hex(bytes); }

bool have_node() { return std::system("node --version >/dev/null 2>&1") == 0; }

TEST(Blobs, EmptyPlaintextRoundTripsAtMinimumSize) {
    const Bytes key = random_bytes(32);
    auto blob = encrypt_blob(key, "");
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(blob->size(), 32u);
    EXPECT_EQ(decrypt_blob(key, *blob).value(), "");

    auto engine = encrypt_engine_blob(key, {});
    ASSERT_TRUE(engine.has_value());
    EXPECT_EQ(engine->size(), 29u);
    EXPECT_EQ((*engine)[0], 0x01);
    EXPECT_EQ(decrypt_engine_blob(key, *engine).value().size(), 0u);
}

TEST(Blobs, FreshNonceEveryTime) {
    const Bytes key = random_bytes(32);
    const Bytes plain = as_bytes("aynı not metni");
    auto a = encrypt_engine_blob(key, plain).value();
    auto b = encrypt_engine_blob(key, plain).value();
    EXPECT_NE(a, b);
    EXPECT_NE(Bytes(a.begin() + 1, a.begin() + 13), Bytes(b.begin() + 1, b.begin() + 13));
    EXPECT_EQ(as_bytes(std::string_view(reinterpret_cast<const char*>(decrypt_engine_blob(key, a)->view().data()),
                                        plain.size())),
              plain);
    EXPECT_TRUE(decrypt_engine_blob(key, b).has_value());

    auto c = encrypt_blob(key, "token").value();
    auto d = encrypt_blob(key, "token").value();
    EXPECT_NE(c, d);
    EXPECT_EQ(decrypt_blob(key, c).value(), "token");
    EXPECT_EQ(decrypt_blob(key, d).value(), "token");
}

TEST(Blobs, LengthAndHeaderChecksComeInOrder) {
    const Bytes key = random_bytes(32);
    const struct {
        Bytes blob;
        std::string display;
    } engine_cases[] = {
        {Bytes{}, "Invalid data: engine blob çok kısa"},
        // A short blob with a wrong first byte reports its length, not its header.
        {[] {
             Bytes b(28, 0);
             b[0] = 0x02;
             return b;
         }(),
         "Invalid data: engine blob çok kısa"},
        // A plain JSON file (first byte '{') is recognisable by its header digits.
        {[] {
             Bytes b(29, 0);
             b[0] = 0x7B;
             return b;
         }(),
         "Invalid data: geçersiz engine blob header: 0x7b"},
        {[] {
             Bytes b(40, 0);
             b[0] = 0xAB;
             return b;
         }(),
         "Invalid data: geçersiz engine blob header: 0xab"},
    };
    for (const auto& c : engine_cases) {
        auto r = decrypt_engine_blob(key, c.blob);
        ASSERT_FALSE(r.has_value()) << c.blob.size();
        EXPECT_EQ(r.error().display(), c.display);
    }

    auto short_blob = decrypt_blob(key, Bytes(31, 0));
    ASSERT_FALSE(short_blob.has_value());
    EXPECT_EQ(short_blob.error().display(), "Invalid data: blob too short");
    auto bad_tag = decrypt_blob(key, Bytes(32, 0));
    ASSERT_FALSE(bad_tag.has_value());
    EXPECT_EQ(bad_tag.error().kind, CryptoErrorKind::Cipher);
    EXPECT_EQ(bad_tag.error().display(), "Cipher error: " + std::string(cipher_failure_text));
}

// Which bytes are authenticated: in a CryptoBlob everything but bytes 12-15; in an EngineBlob everything but the
// version byte, which only the header check guards.
TEST(Blobs, EveryAuthenticatedByteIsCheckedAndNoOtherIs) {
    const Bytes key = random_bytes(32);
    const Bytes blob = encrypt_blob(key, "abc").value();
    for (std::size_t i = 0; i < blob.size(); ++i) {
        Bytes changed = blob;
        changed[i] ^= 0x01;
        auto r = decrypt_blob(key, changed);
        if (i >= 12 && i < 16) {
            EXPECT_EQ(r.value_or("FAILED"), "abc") << "byte " << i;
        } else {
            ASSERT_FALSE(r.has_value()) << "byte " << i;
            EXPECT_EQ(r.error().kind, CryptoErrorKind::Cipher) << "byte " << i;
        }
    }

    const Bytes engine = encrypt_engine_blob(key, as_bytes("abc")).value();
    for (std::size_t i = 1; i < engine.size(); ++i) {
        Bytes changed = engine;
        changed[i] ^= 0x80;
        auto r = decrypt_engine_blob(key, changed);
        ASSERT_FALSE(r.has_value()) << "byte " << i;
        EXPECT_EQ(r.error().kind, CryptoErrorKind::Cipher) << "byte " << i;
    }
    Bytes version = engine;
    version[0] = 0x02;
    EXPECT_EQ(decrypt_engine_blob(key, version).error().display(), "Invalid data: geçersiz engine blob header: 0x02");

    Bytes other_key = key;
    other_key[31] ^= 1;
    EXPECT_EQ(decrypt_blob(other_key, blob).error().kind, CryptoErrorKind::Cipher);
    EXPECT_EQ(decrypt_engine_blob(other_key, engine).error().kind, CryptoErrorKind::Cipher);
}

TEST(Blobs, CryptoBlobPlaintextMustBeUtf8) {
    const Bytes key = random_bytes(32);
    const Bytes nonce = random_bytes(16);
    // Seal raw bytes that are not UTF-8 (a lone continuation byte at offset 2).
    const std::string raw("ok\x80!", 4);
    auto blob = encrypt_blob_with_nonce(key, nonce, raw).value();
    auto r = decrypt_blob(key, blob);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, CryptoErrorKind::InvalidData);
    EXPECT_NE(r.error().detail.find("byte 2"), std::string::npos) << r.error().detail;
}

TEST(Blobs, RefusesKeysOfTheWrongLength) {
    for (std::size_t len : {0u, 16u, 31u, 33u}) {
        const Bytes key(len, 7);
        EXPECT_EQ(encrypt_blob(key, "x").error().kind, CryptoErrorKind::Cipher) << len;
        EXPECT_EQ(encrypt_engine_blob(key, as_bytes("x")).error().kind, CryptoErrorKind::Cipher) << len;
        EXPECT_EQ(decrypt_engine_blob(key, Bytes(40, 1)).error().kind, CryptoErrorKind::Cipher) << len;
    }
}

// The contract with the outside engine: bytes sealed by a standard AES-256-GCM in these layouts open here, and
// ours open there. Node's own crypto is the other implementation.
TEST(BlobsAgainstNode, BothLayoutsAgreeByteForByte) {
    if (!have_node()) GTEST_SKIP() << "node is not installed";
    struct Case {
        Bytes key, nonce, field, plain, ours_engine, ours_crypto;
    };
    std::vector<Case> cases;
    std::vector<std::string> requests;
    for (std::size_t len : {0u, 1u, 15u, 16u, 17u, 300u}) {
        Case c{random_bytes(32), random_bytes(12), random_bytes(16), random_bytes(len), {}, {}};
        for (auto& b : c.plain) b &= 0x7F;  // ASCII, so the CryptoBlob reader takes it as text
        const std::string text(c.plain.begin(), c.plain.end());
        c.ours_engine = encrypt_engine_blob(c.key, c.plain).value();
        c.ours_crypto = encrypt_blob(c.key, text).value();
        requests.push_back("seal-engine " + to_hex(c.key) + " " + to_hex(c.nonce) + " " + field(c.plain));
        requests.push_back("seal-crypto " + to_hex(c.key) + " " + to_hex(c.field) + " " + field(c.plain));
        requests.push_back("open-engine " + to_hex(c.key) + " " + to_hex(c.ours_engine));
        requests.push_back("open-crypto " + to_hex(c.key) + " " + to_hex(c.ours_crypto));
        cases.push_back(std::move(c));
    }
    // Node must refuse a changed tag as well.
    const Bytes key = random_bytes(32);
    Bytes tampered = encrypt_engine_blob(key, as_bytes("x")).value();
    tampered.back() ^= 1;
    requests.push_back("open-engine " + to_hex(key) + " " + to_hex(tampered));

    const auto answers = node_oracle(requests);
    ASSERT_EQ(answers.size(), requests.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string text(c.plain.begin(), c.plain.end());
        const std::string plain_answer = c.plain.empty() ? "" : to_hex(c.plain);
        SCOPED_TRACE("plaintext length " + std::to_string(c.plain.size()));

        // Node sealed, we open; and the same nonce gives the same bytes here.
        const Bytes node_engine = from_hex(answers[4 * i]);
        ASSERT_EQ(node_engine.size(), 29 + c.plain.size());
        auto opened = decrypt_engine_blob(c.key, node_engine);
        ASSERT_TRUE(opened.has_value()) << opened.error().display();
        EXPECT_EQ(Bytes(opened->view().begin(), opened->view().end()), c.plain);
        EXPECT_EQ(encrypt_engine_blob_with_nonce(c.key, c.nonce, c.plain).value(), node_engine);

        const Bytes node_crypto = from_hex(answers[4 * i + 1]);
        ASSERT_EQ(node_crypto.size(), 32 + c.plain.size());
        EXPECT_EQ(decrypt_blob(c.key, node_crypto).value_or("FAILED"), text);
        EXPECT_EQ(encrypt_blob_with_nonce(c.key, c.field, text).value(), node_crypto);

        // We sealed with fresh nonces, Node opened.
        EXPECT_EQ(answers[4 * i + 2], plain_answer);
        EXPECT_EQ(answers[4 * i + 3], plain_answer);
    }
    EXPECT_EQ(answers.back(), "FAIL");
}

}  // namespace
}  // namespace helvo::services::keys
