// The diagnostics bundle's preview over a full log history (the log file and its three rotated predecessors, each
// at the 5 MiB rotation size; the goal for the preview is 100 ms), and how fast a release package's signature is
// verified (prehashed BLAKE2b-512 and Ed25519, MB/s).

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/base64.h"
#include "services/diagnostics/diagnostics.h"
#include "services/updater/minisign.h"

namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "helvo-bench-diag-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

void write_log(const fs::path& file, std::size_t bytes) {
    const std::string line =
        "2026-12-14T04:21:24.987Z [INFO] [app:services::consultation] [consultation] 3 konsültasyon istemi alındı, "
        "servis Dahiliye, hasta [REDACTED-TC], öncelik acil\n";
    std::ofstream out(file, std::ios::binary);
    for (std::size_t written = 0; written < bytes; written += line.size()) out << line;
}

void BM_BundlePreviewOfAFullHistory(benchmark::State& state) {
    TempFolder dir;
    if (dir.path.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    constexpr std::size_t rotation = 5 * 1024 * 1024;
    for (const char* name : {"helvo.log", "helvo.log.1", "helvo.log.2", "helvo.log.3"})
        write_log(dir.path / name, rotation);
    for (auto _ : state) {
        auto bundle = helvo::services::diagnostics::build_diagnostic_bundle_from(dir.path / "helvo.log", 500,
                                                                                 std::nullopt, helvo::utc_now());
        benchmark::DoNotOptimize(bundle);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 4 * rotation));
}
BENCHMARK(BM_BundlePreviewOfAFullHistory)->Unit(benchmark::kMillisecond);

// A signature made here with OpenSSL in the release format, over a 32 MiB package.
void BM_VerifyReleasePackage(benchmark::State& state) {
    TempFolder dir;
    if (dir.path.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::size_t size = 32 * 1024 * 1024;
    const std::string package(size, 'p');
    std::ofstream(dir.path / "helvo.pkg", std::ios::binary) << package;

    EVP_PKEY* pkey = nullptr;
    EVP_PKEY_CTX* kctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(kctx);
    EVP_PKEY_keygen(kctx, &pkey);
    EVP_PKEY_CTX_free(kctx);
    helvo::services::updater::PublicKey key;
    std::size_t key_len = key.key.size();
    EVP_PKEY_get_raw_public_key(pkey, key.key.data(), &key_len);
    key.key_id = {1, 2, 3, 4, 5, 6, 7, 8};

    const auto sign = [&](std::string_view message, std::array<std::uint8_t, 64>& out) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        std::size_t len = out.size();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, pkey);
        EVP_DigestSign(ctx, out.data(), &len, reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(ctx);
    };
    helvo::services::updater::Signature signature;
    signature.key_id = key.key_id;
    signature.trusted_comment = "timestamp:1765000000";
    unsigned char digest[64];
    unsigned int digest_len = 0;
    EVP_Digest(package.data(), package.size(), digest, &digest_len, EVP_blake2b512(), nullptr);
    sign(std::string_view(reinterpret_cast<const char*>(digest), digest_len), signature.signature);
    std::string global(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
    global += signature.trusted_comment;
    sign(global, signature.global_signature);
    EVP_PKEY_free(pkey);

    for (auto _ : state) {
        auto verified = helvo::services::updater::verify_file(key, signature, dir.path / "helvo.pkg");
        if (!verified) {
            state.SkipWithError(verified.error().c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_VerifyReleasePackage)->Unit(benchmark::kMillisecond);

}  // namespace
