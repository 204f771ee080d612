// What the key services cost per call: sealing and opening blobs of note-like sizes, the stored key's Base64, and
// the backup derivation with the parameters every backup is written with.
#include <benchmark/benchmark.h>

#include <vector>

#include "common/base64.h"
#include "services/keys/crypto.h"
#include "services/keys/backup.h"

namespace {

using namespace helvo;
namespace keys = helvo::services::keys;

std::vector<std::uint8_t> random_bytes(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    (void)keys::fill_random(b);
    return b;
}

void BM_EngineBlobSeal(benchmark::State& state) {
    const auto key = random_bytes(32);
    const auto plain = random_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(keys::encrypt_engine_blob(key, plain));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EngineBlobSeal)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_EngineBlobOpen(benchmark::State& state) {
    const auto key = random_bytes(32);
    const auto blob = keys::encrypt_engine_blob(key, random_bytes(static_cast<std::size_t>(state.range(0)))).value();
    for (auto _ : state) benchmark::DoNotOptimize(keys::decrypt_engine_blob(key, blob));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EngineBlobOpen)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_CryptoBlobOpen(benchmark::State& state) {
    const auto key = random_bytes(32);
    const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
    const auto blob = keys::encrypt_blob(key, text).value();
    for (auto _ : state) benchmark::DoNotOptimize(keys::decrypt_blob(key, blob));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_CryptoBlobOpen)->Arg(2048);

void BM_Base64KeyRoundTrip(benchmark::State& state) {
    const auto key = random_bytes(32);
    for (auto _ : state) benchmark::DoNotOptimize(base64_decode(base64_encode(key)));
}
BENCHMARK(BM_Base64KeyRoundTrip);

void BM_DeriveKekBackupParams(benchmark::State& state) {
    const keys::KdfParams params{.algo = "argon2id",
                                 .version = 19,
                                 .salt = base64_encode(random_bytes(16)),
                                 .mem_kib = keys::backup_mem_kib,
                                 .iterations = keys::backup_iterations,
                                 .parallelism = keys::backup_parallelism,
                                 .key_len = 32};
    for (auto _ : state) benchmark::DoNotOptimize(keys::derive_kek("Gece nöbeti 2026!", params));
}
BENCHMARK(BM_DeriveKekBackupParams)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
