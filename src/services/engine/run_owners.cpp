#include "services/engine/run_owners.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "common/rfc3339.h"
#include "services/diagnostics/log.h"
#include "services/engine/bridge.h"
#include "services/user_data/output_roots.h"
#include "task_pool.h"

namespace helvo::services::engine {

namespace fs = std::filesystem;
namespace log = diagnostics;

namespace {

constexpr std::string_view runs_log_target = "helvo_lib::commands::automation";
constexpr std::chrono::milliseconds stop_request_timeout{30'000};

std::optional<std::string> text_member(const std::optional<nlohmann::json>& payload, const char* key) {
    if (!payload || !payload->is_object()) return std::nullopt;
    auto it = payload->find(key);
    if (it == payload->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// `runResult.data.artifactDir` of a lifecycle payload, when it is a text that is not empty.
std::optional<fs::path> artifact_dir(const nlohmann::json& payload) {
    const nlohmann::json* at = &payload;
    for (const char* key : {"runResult", "data", "artifactDir"}) {
        if (!at->is_object()) return std::nullopt;
        auto it = at->find(key);
        if (it == at->end()) return std::nullopt;
        at = &*it;
    }
    if (!at->is_string() || at->get_ref<const std::string&>().empty()) return std::nullopt;
    return fs::path(at->get<std::string>());
}

bool terminal(std::string_view phase) { return phase == "completed" || phase == "failed" || phase == "cancelled"; }

}  // namespace

void RunOwners::started(const std::string& run_id, UserId user) {
    std::lock_guard lock(mutex_);
    runs_[run_id] = Run{std::move(user), false};
}

void RunOwners::finished(const std::string& run_id) {
    std::lock_guard lock(mutex_);
    runs_.erase(run_id);
    std::erase_if(questions_, [&](const auto& q) { return q.second.run_id == run_id; });
}

std::optional<std::string> RunOwners::run_of(const std::optional<nlohmann::json>& payload) {
    if (auto id = text_member(payload, "runId"); id && runs_.contains(*id)) return id;
    if (runs_.size() == 1) return runs_.begin()->first;
    return std::nullopt;
}

EventVerdict RunOwners::on_event(std::string_view type, const std::optional<nlohmann::json>& payload,
                                 const UserId& served) {
    EventVerdict verdict;
    std::lock_guard lock(mutex_);
    if (type == "automation.lifecycle") {
        auto id = text_member(payload, "runId");
        if (!id) return verdict;
        auto run = runs_.find(*id);
        // A run first heard of here belongs to the user served now.
        if (run == runs_.end()) run = runs_.emplace(*id, Run{served, false}).first;
        verdict.forward = run->second.user == served;
        const auto phase = text_member(payload, "phase").value_or("");
        if (terminal(phase)) {
            if (run->second.stopping && phase != "completed") verdict.stop_note = artifact_dir(*payload);
            std::erase_if(questions_, [&](const auto& q) { return q.second.run_id == *id; });
            runs_.erase(run);
        }
        return verdict;
    }
    if (type == "automation.progress" || type == "automation.log") {
        if (auto id = run_of(payload)) verdict.forward = runs_[*id].user == served;
        return verdict;
    }
    if (type == "automation.prompt_request") {
        auto question = text_member(payload, "promptId");
        const auto id = run_of(payload);
        Run* run = id ? &runs_[*id] : nullptr;
        const UserId owner = run ? run->user : served;
        if (owner != served || (run && run->stopping)) {
            // Nobody who may answer it is here: the engine is not left waiting.
            verdict.forward = false;
            if (question) verdict.stop.questions.push_back(*question);
            if (run && !run->stopping) {
                run->stopping = true;
                verdict.stop.runs.push_back(*id);
            }
            return verdict;
        }
        if (question) questions_[*question] = Question{id, owner};
        verdict.owner_tag = owner;
        return verdict;
    }
    if (type == "automation.prompt_closed") {
        auto question = text_member(payload, "promptId");
        if (!question) return verdict;
        auto found = questions_.find(*question);
        if (found == questions_.end()) {
            // A question the page never got (answered here as cancelled) closes for nobody.
            if (auto id = run_of(payload)) verdict.forward = runs_[*id].user == served;
            return verdict;
        }
        verdict.forward = found->second.user == served;
        questions_.erase(found);
        return verdict;
    }
    return verdict;
}

template <class Pick>
StopOrder RunOwners::stop_where(Pick pick) {
    StopOrder order;
    std::lock_guard lock(mutex_);
    for (auto& [id, run] : runs_) {
        if (run.stopping || !pick(run.user)) continue;
        run.stopping = true;
        order.runs.push_back(id);
    }
    for (const auto& [question, about] : questions_) {
        const bool of_stopped = about.run_id
                                    ? std::find(order.runs.begin(), order.runs.end(), *about.run_id) != order.runs.end()
                                    : pick(about.user);
        if (of_stopped) order.questions.push_back(question);
    }
    for (const auto& question : order.questions) questions_.erase(question);
    return order;
}

StopOrder RunOwners::stop_all_but(const UserId& keep) {
    return stop_where([&](const UserId& user) { return user != keep; });
}

StopOrder RunOwners::stop_runs_of(const UserId& user) {
    return stop_where([&](const UserId& owner) { return owner == user; });
}

void RunOwners::engine_ended() {
    std::lock_guard lock(mutex_);
    runs_.clear();
    questions_.clear();
}

std::size_t RunOwners::open_runs() {
    std::lock_guard lock(mutex_);
    return runs_.size();
}

void send_stop_order(SidecarManager& manager, const StopOrder& order) {
    if (order.runs.empty() && order.questions.empty()) return;
    if (!order.runs.empty()) {
        log::info(runs_log_target, "[automation] kullanıcısı oturumu kapattığı için {} koşu durduruluyor",
                  order.runs.size());
    }
    // Off the caller's thread: the engine's reader may be the caller, and a write to the engine can wait on it.
    shared_task_pool().spawn([manager = manager.shared_from_this(), order] {
        if (!order.runs.empty()) {
            engine_request_async(
                *manager, "automation.cancel", std::nullopt, stop_request_timeout, [](EngineReply reply) {
                    if (!reply) {
                        log::warn(runs_log_target, "[automation] durdurma isteği başarısız: {}", reply.error().text());
                    }
                });
        }
        for (const std::string& question : order.questions) {
            engine_request_async(*manager, "automation.promptResponse",
                                 nlohmann::json{{"promptId", question}, {"value", nullptr}}, stop_request_timeout,
                                 [](EngineReply) {});  // a question the cancel already closed is no fault
        }
    });
}

void write_stop_note(const fs::path& run_dir) {
    std::error_code ec;
    if (!fs::is_directory(run_dir, ec) || !user_data::is_inside_output_roots(run_dir)) {
        log::warn(runs_log_target, "[automation] durdurma notu yazılmadı: çıktı klasörü çıktı kökünde değil");
        return;
    }
    nlohmann::ordered_json note;
    note["reason"] = user_data::stop_reason_user_signed_out;
    note["at"] = format_rfc3339_millis(utc_now());
    if (auto written = write_file_atomic(run_dir / std::string(user_data::run_stop_note_name), note.dump()); !written) {
        log::warn(runs_log_target, "[automation] durdurma notu yazılamadı: {}", written.error().message());
    }
}

}  // namespace helvo::services::engine
