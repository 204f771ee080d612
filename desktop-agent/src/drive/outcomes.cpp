#include "drive/outcomes.h"

#include <cmath>

#include "common/json.h"
#include "common/time_math.h"
#include "core/filter.h"
#include "core/logging.h"

namespace helvo::agent {

namespace {

struct CodeText {
    std::string_view name;
    std::string_view message;
};

constexpr std::array<CodeText, drive_code_count> code_texts = {{
    {"NOT_FOUND", "Hedef eleman ekranda bulunamadı."},
    {"AMBIGUOUS", "Hedefe eşit derecede uyan birden çok eleman var; tahmin yapılmadı."},
    {"UNEXPECTED_STATE", "Ekran beklenen durumda değil."},
    {"TIMEOUT", "Beklenen ekran süresi içinde gelmedi."},
    {"BLOCKED_BY_DIALOG", "Bir soru ya da form kutusu açık; sürücü onu kapatmaz, kullanıcıya sorulmalı."},
    {"TARGET_GONE", "Hedef uygulama kapandı."},
    {"SESSION_LOST", "Hedef uygulamada oturum düşmüş görünüyor."},
    {"STOPPED", "Sürüş durduruldu."},
    {"INPUT_NOT_ALLOWED", "Bu adım gerçek klavye girdisi istiyor ama bu koşuda kapalı."},
    {"FOCUS_NOT_ON_TARGET", "Klavye odağı ya da fare noktası hedefte değil; girdi gönderilmedi."},
    {"USER_INPUT", "Kullanıcı fare ya da klavye kullandı; bu adım durdu, tuş gönderilmedi."},
    {"ACTION_FAILED", "Eylem hiçbir izinli yolla yapılamadı."},
    {"MANUAL_TIMEOUT", "Elle adım süresi içinde tamamlanmadı."},
    {"CLIPBOARD_CHANGED", "Pano arada başka bir uygulamaya geçti; kullanıcının panosuna dokunulmadı."},
    {"CLIPBOARD_BUSY", "Pano şu an kullanılamıyor."},
    {"NO_DATA", "Kanaldan veri gelmedi."},
    {"HOME_UNREACHABLE", "Başlangıç ekranına bilinen yoldan dönülemedi."},
    {"FORBIDDEN_TARGET", "Hedefin adı yasak listede (Sil, Kaydet, Onayla gibi). Sürücü ona hiçbir yolla dokunmaz."},
    {"TARGET_NOT_ALLOWED", "Hedef paketin izin listesinde değil. Sürücü ona basmaz ve yazmaz."},
    {"STALE_REF",
     "Hedef referansı artık aynı elemanı göstermiyor (form kapandı ya da değişti); sürücü yeniden aramadı."},
    {"NOT_ARRIVED", "Beklenen varış (pencere, odak ya da bölge değişimi) süresi içinde gelmedi."},
}};

constexpr std::array<std::string_view, step_phase_count> phase_names = {"where",  "resolve", "gate",
                                                                        "action", "arrive",  "boxes"};

PhaseMicros micros_between(SteadyClock::time_point from, SteadyClock::time_point to) {
    if (to <= from) return 0;
    return static_cast<PhaseMicros>(std::chrono::duration_cast<std::chrono::microseconds>(to - from).count());
}

std::string compact(const nlohmann::json& value) { return json::write_compact_lossy(value); }

}  // namespace

std::string_view drive_code_str(DriveCode code) { return code_texts[static_cast<std::size_t>(code)].name; }
std::string_view drive_code_message(DriveCode code) { return code_texts[static_cast<std::size_t>(code)].message; }

bool drive_code_system(DriveCode code) {
    switch (code) {
        case DriveCode::TARGET_GONE:
        case DriveCode::SESSION_LOST:
        case DriveCode::STOPPED:
        case DriveCode::HOME_UNREACHABLE:
        case DriveCode::FORBIDDEN_TARGET:
        case DriveCode::TARGET_NOT_ALLOWED: return true;
        default: return false;
    }
}

std::string_view step_phase_name(StepPhase phase) { return phase_names[static_cast<std::size_t>(phase)]; }

nlohmann::json interruption_entry_value(const InterruptionEntry& entry) {
    return {{"t", entry.t},           {"className", entry.class_name}, {"kind", entry.kind},
            {"button", entry.button}, {"action", entry.action},        {"text", entry.text}};
}

bool DriveEnv::stop_requested() const { return (drive && drive->stopped.load()) || (cancelled && cancelled->load()); }

StepRun new_step_run(Backend& backend, DriveEnv env) {
    StepRun run;
    run.backend = &backend;
    run.env = std::move(env);
    run.deadline = run.now() + std::chrono::seconds(10);
    return run;
}

void phase_begin(StepRun& run, StepPhase phase) {
    const auto now = run.now();
    if (!run.phase_stack.empty()) {
        auto& [inner, started] = run.phase_stack.back();
        run.phase_totals[static_cast<std::size_t>(inner)] += micros_between(started, now);
        started = now;
    }
    run.phase_stack.emplace_back(phase, now);
}

void phase_end(StepRun& run) {
    const auto now = run.now();
    if (run.phase_stack.empty()) return;
    const auto [phase, started] = run.phase_stack.back();
    run.phase_stack.pop_back();
    run.phase_totals[static_cast<std::size_t>(phase)] += micros_between(started, now);
    if (!run.phase_stack.empty()) run.phase_stack.back().second = now;
}

nlohmann::json value_to_value(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::number_float:
            return std::isfinite(value.get<double>()) ? value : nlohmann::json(nullptr);
        case nlohmann::json::value_t::array: {
            nlohmann::json out = nlohmann::json::array();
            for (const auto& item : value) out.push_back(value_to_value(item));
            return out;
        }
        case nlohmann::json::value_t::object: {
            nlohmann::json out = nlohmann::json::object();
            for (const auto& [key, item] : value.items()) out[key] = value_to_value(item);
            return out;
        }
        default: return value;
    }
}

nlohmann::json array_to_value(const std::vector<nlohmann::json>& values) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& value : values) out.push_back(value_to_value(value));
    return out;
}

std::optional<nlohmann::json> clone_opt_value(const std::optional<nlohmann::json>& value) {
    if (!value) return std::nullopt;
    return value_to_value(*value);
}

nlohmann::json target_summary(const Evidence& evidence) {
    nlohmann::json summary = {{"className", evidence.class_name}, {"controlType", evidence.control_type}};
    // Names may carry a patient's details: masked like every name the agent reports.
    if (evidence.name) summary["name"] = mask_text(*evidence.name, true);
    if (evidence.automation_id) summary["automationId"] = truncate_chars(*evidence.automation_id, 60);
    return value_to_value(summary);
}

nlohmann::json step_report(const StepOutcome& outcome, const StepRun& run, SteadyClock::time_point start) {
    nlohmann::json report;
    if (!outcome) {
        const DriveFailure& failure = outcome.error();
        report = nlohmann::json::object();
        report["ok"] = false;
        report["reason"] = drive_code_str(failure.code);
        report["system"] = drive_code_system(failure.code);
        report["message"] = drive_code_message(failure.code);
        report["detail"] = value_to_value(failure.detail);
        report["attempts"] = array_to_value(run.attempts);
        if (run.step_context && run.step_context->is_object()) {
            for (const char* key : {"stepIndex", "action", "target", "mode"}) {
                auto found = run.step_context->find(key);
                if (found != run.step_context->end() && !found->is_null()) report[key] = value_to_value(*found);
            }
        }
        if (run.where) {
            report["where"] = value_to_value(*run.where);
            if (report["detail"].is_object()) report["detail"]["where"] = value_to_value(*run.where);
        }
        nlohmann::json step_index = nullptr;
        std::string action = "-";
        if (run.step_context && run.step_context->is_object()) {
            if (auto found = run.step_context->find("stepIndex"); found != run.step_context->end()) step_index = *found;
            if (auto found = run.step_context->find("action"); found != run.step_context->end() && found->is_string())
                action = found->get<std::string>();
        }
        log_info(drive_log_target, "sürücü: adım durdu ({}) adım={} eylem={} denemeler={}",
                 drive_code_str(failure.code), compact(step_index), action, compact(report["attempts"]));
    } else {
        report = outcome->is_object() ? value_to_value(*outcome) : nlohmann::json::object();
        report["ok"] = true;
    }

    report["interruptions"] = array_to_value(run.interruptions);
    report["elapsedMs"] = time_math::ms_between(start, run.now());
    nlohmann::json phases = nlohmann::json::object();
    for (std::size_t i = 0; i < step_phase_count; ++i) {
        phases[std::string(phase_names[i])] = static_cast<uint64_t>(run.phase_totals[i] / 1000);
    }
    report["phases"] = phases;
    const auto reason = report.find("reason");
    const std::string reason_text =
        reason != report.end() && reason->is_string() ? reason->get<std::string>() : std::string("OK");
    log_info(drive_log_target, "sürücü: adım {} {}ms aşamalar={}", reason_text, report["elapsedMs"].get<uint64_t>(),
             compact(phases));

    nlohmann::json data = nlohmann::json::object();
    if (auto found = report.find("data"); found != report.end() && found->is_object()) data = *found;
    nlohmann::json confirmations = nlohmann::json::array();
    for (const auto& entry : run.confirmations) confirmations.push_back(interruption_entry_value(entry));
    data["confirmations"] = std::move(confirmations);
    report["data"] = std::move(data);
    return report;
}

}  // namespace helvo::agent
