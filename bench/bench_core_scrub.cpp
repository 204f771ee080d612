// Throughput of the personal-data scrubber on log text like the program writes: most lines carry nothing to
// scrub, some carry identity numbers, phone numbers, e-mail addresses, cookies, tokens and long ids. Each
// benchmark also runs the scrubber's first, rule-by-rule form on regular expressions (".../RuleByRule"), so one
// run shows both on the same machine and load.

#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <sstream>
#include <string>
#include <vector>

#include "../tests/helvo_core/pii_scrub_reference.h"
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

}  // namespace
