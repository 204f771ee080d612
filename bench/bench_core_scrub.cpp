// Throughput of the personal-data scrubber on log text like the program writes: most lines carry nothing to
// scrub, some carry identity numbers, phone numbers, e-mail addresses, cookies, tokens and long ids. Each
// benchmark also runs the scrubber's first, rule-by-rule form on regular expressions (".../RuleByRule"), so one
// run shows both on the same machine and load.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../tests/helvo_core/pii_scrub_reference.h"
#include "commands/frontend_log.h"
#include "services/diagnostics/diagnostics.h"
#include "services/diagnostics/log.h"
#include "services/diagnostics/pii_scrub.h"

namespace {

std::vector<std::string> realistic_lines(std::size_t total_bytes) {
    const char* templates[] = {
        "[sidecar] motor hazır, sürüm 1.{} yüklendi",
        "[consultation] {} konsültasyon istemi alındı, servis Dahiliye, öncelik normal",
        "[usage] çalışma {}-4e2b-9c1d-5f6a7b8c9d0e kuyruğa eklendi",
        "[crypto] kullanıcı anahtarı doğrulandı",
        "[hbys] hasta TC 1234567{:04} için vizite listesi okundu",
        "[mail] bildirim ahmet.yilmaz{}@hastane.gov.tr adresine gönderildi",
        "[auth] Cookie: JSESSIONID=A1B2C3D4E5F6{}; Path=/hbys; HttpOnly",
        "[cloud] istek başlığı Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.{}.sig",
        "[hbys] telefon 0532 123 {:02} 67 kayıtlı",
        "[engine] süre {} ms, protokol 20260304{}",
        "ui:nav sayfa /raporlar/{} açıldı",
        "[alarm] kural {} tetiklendi, 3 konsültasyon bekliyor",
        "ui:ipc istek gövdesi {{\\\"kullanici\\\":\\\"ali{}\\\",\\\"password\\\":\\\"Gizli,{}\\\"}}",
        "ui:console HBYS ŞİFREM Kedi.{} ama giriş olmuyor, hasta_1234567{:04}.pdf açılmadı",
        "STDERR engine <session><token>abc{}</token></session> süre {} ms",
    };
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    for (std::size_t i = 0; bytes < total_bytes; ++i) {
        const char* t = templates[i % std::size(templates)];
        std::string line = fmt::format(fmt::runtime(t), i % 100, i);
        bytes += line.size() + 1;
        lines.push_back(std::move(line));
    }
    return lines;
}

using ScrubFunction = std::string (*)(std::string_view);

void BM_ScrubLines(benchmark::State& state, ScrubFunction scrub) {
    const auto lines = realistic_lines(1 << 20);
    std::size_t bytes = 0;
    for (const auto& line : lines) bytes += line.size();
    for (auto _ : state) {
        for (const auto& line : lines) {
            auto scrubbed = scrub(line);
            benchmark::DoNotOptimize(scrubbed);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK_CAPTURE(BM_ScrubLines, OnePass, helvo::services::diagnostics::scrub_pii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrubLines, RuleByRule, helvo::services::reference::scrub_pii_rule_by_rule)
    ->Unit(benchmark::kMillisecond);

void BM_ScrubWholeText(benchmark::State& state, ScrubFunction scrub) {
    std::ostringstream joined;
    for (const auto& line : realistic_lines(1 << 20)) joined << line << '\n';
    const std::string text = joined.str();
    for (auto _ : state) {
        auto scrubbed = scrub(text);
        if (scrubbed == helvo::services::reference::scrub_failed_marker) {
            state.SkipWithError("scrubbing failed");
            break;
        }
        benchmark::DoNotOptimize(scrubbed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK_CAPTURE(BM_ScrubWholeText, OnePass, helvo::services::diagnostics::scrub_pii)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrubWholeText, RuleByRule, helvo::services::reference::scrub_pii_rule_by_rule)
    ->Unit(benchmark::kMillisecond);

// Text built to make a scrubber slow: one segment of 1 MiB holding many key-and-value secrets and addresses
// with a long tail after them, which must still be read in time linear in its length.
void BM_ScrubAdversarialText(benchmark::State& state) {
    std::string text;
    while (text.size() < (1 << 19)) text += "token=a\"x@y.zz\"pwd:b\"";
    text += std::string(1 << 19, 'x');
    for (auto _ : state) {
        auto scrubbed = helvo::services::diagnostics::scrub_pii(text);
        benchmark::DoNotOptimize(scrubbed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ScrubAdversarialText)->Unit(benchmark::kMillisecond);

// One line of 1 MiB that makes every key word look for its value and every element for its name: plain words after
// key words (kept), elements whose names hold no key word, quotes that close far away, URL-encoded white space.
void BM_ScrubAdversarialLine(benchmark::State& state) {
    std::string text;
    while (text.size() < (1 << 20)) text += "parola deposu <ad:soyad a=\"b> key: \"x %20 ";
    for (auto _ : state) {
        auto scrubbed = helvo::services::diagnostics::scrub_pii(text);
        benchmark::DoNotOptimize(scrubbed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ScrubAdversarialLine)->Unit(benchmark::kMillisecond);

// One line of 1 MiB for the rules that read a user's pair and a vendor's token by its mark: labels, options and
// encoders before no pair, a monitoring check's many "-a", domains in URLs without a password, objects whose "k"
// is named before a "kty" that never says "oct", tokens' prefixes one character short; then the same as lines.
void BM_ScrubMarkedPairs(benchmark::State& state, const char* joint) {
    std::string text = "check_http";
    while (text.size() < (1 << 20)) {
        text +=
            " -a login: a b -U x --user= GetBytes(\"u: smb://d;u: {\"k\":\"v\", \"kty\":\"x\" ?code=a1 "
            "https://h/hooks/a1 vault login -x hvs.x glrt-x AKIA composer config mc alias set";
        text += joint;
    }
    for (auto _ : state) {
        auto scrubbed = helvo::services::diagnostics::scrub_pii(text);
        benchmark::DoNotOptimize(scrubbed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK_CAPTURE(BM_ScrubMarkedPairs, OneLine, " ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrubMarkedPairs, Lines, "\n")->Unit(benchmark::kMillisecond);

// One line of 1 MiB for the rules that look ahead of a name or a marker: key headers with no closing marker
// on their line, Oracle clients' names without a login, long names under a key word full of setting words,
// PuTTY key heads, messages about a password, value members waiting for their pair's name, form parts and
// elements named with a key word, a query's parameters; then the same as lines.
void BM_ScrubLookAheads(benchmark::State& state, const char* joint) {
    std::string text;
    while (text.size() < (1 << 20)) {
        text += "-----BEGIN PRIVATE KEY----- x sqlplus conn -s exp hbys password_max_size_min_ttl_count=";
        text += joint;
        text += "Private-Lines: 2 Şifreniz 3 kez mi ";
        text += joint;
        text += "\"value\":\"a value='b\" x form-data; name=\"pass\" <Password> AddWithValue(\"@Sifre ";
        text += joint;
    }
    for (auto _ : state) {
        auto scrubbed = helvo::services::diagnostics::scrub_pii(text);
        benchmark::DoNotOptimize(scrubbed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK_CAPTURE(BM_ScrubLookAheads, OneLine, " ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrubLookAheads, Lines, "\n")->Unit(benchmark::kMillisecond);

// Lines that each announce a value on the line below and none that brings it: a helper that asks "Password:" again
// and again with its input closed. The value is looked for once per line, however many announce it.
std::string repeated(std::string_view piece, std::int64_t times) {
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (std::int64_t i = 0; i < times; ++i) text += piece;
    return text;
}

void BM_ScrubAnnouncingLines(benchmark::State& state, std::string_view line) {
    const std::string text = repeated(line, state.range(0));
    for (auto _ : state) {
        auto scrubbed = helvo::services::diagnostics::scrub_pii(text);
        benchmark::DoNotOptimize(scrubbed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
// (a carriage return ends a line for the scrubber, not for a reader of lines: one line of the engine's output)
BENCHMARK_CAPTURE(BM_ScrubAnnouncingLines, Colon, "password:\n")
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrubAnnouncingLines, Scheme, "Authorization: Basic\n")
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrubAnnouncingLines, CarriageReturns, "password:\r")
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrubAnnouncingLines, BareWord, "token\n")
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrubAnnouncingLines, OneLine, "password: ")
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Unit(benchmark::kMillisecond);

// The same lines through the holding of output that comes a line at a time (the engine's standard error).
void BM_HeldAnnouncingLines(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t written = 0;
        helvo::services::diagnostics::HeldLines held([&](std::string_view text) { written += text.size(); });
        for (std::int64_t i = 0; i < state.range(0); ++i) held.push("password:");
        held.flush();
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_HeldAnnouncingLines)->RangeMultiplier(4)->Range(500, 32000)->Unit(benchmark::kMillisecond);

// One page batch at its limits: 200 entries of 2000 characters, each a hundred announcing lines.
void BM_PageBatchOfAnnouncements(benchmark::State& state) {
    nlohmann::json entries = nlohmann::json::array();
    for (int i = 0; i < 200; ++i) {
        entries.push_back({{"level", "info"}, {"scope", "login"}, {"message", repeated("password:\n", 200)}});
    }
    for (auto _ : state) {
        std::size_t written = 0;
        helvo::commands::write_frontend_log_batch(
            entries, [&](std::string_view, std::string_view, std::string_view message) { written += message.size(); });
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_PageBatchOfAnnouncements)->Unit(benchmark::kMillisecond);

// A problem report's bundle built from a log whose tail holds one engine line of announcements 160 KB long.
void BM_BundleFromAnnouncingLog(benchmark::State& state) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "helvo-bench-bundle-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path dir = pattern;
    {
        std::ofstream log(dir / "helvo.log", std::ios::binary);
        for (int i = 0; i < 250; ++i) log << "2026-12-01T08:00:00.000Z [INFO] [app:sidecar] satır " << i << "\n";
        log << "2026-12-01T08:00:00.000Z [STDERR] [engine] " << repeated("password:\r", 16000) << "\n";
        for (int i = 0; i < 249; ++i) log << "2026-12-01T08:00:00.000Z [INFO] [ui:login] satır " << i << "\n";
    }
    for (auto _ : state) {
        auto bundle = helvo::services::diagnostics::build_diagnostic_bundle_from(dir / "helvo.log", 500, std::nullopt,
                                                                                 helvo::utc_now());
        benchmark::DoNotOptimize(bundle);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
BENCHMARK(BM_BundleFromAnnouncingLog)->Unit(benchmark::kMillisecond);

}  // namespace
