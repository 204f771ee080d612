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

void RunOwners::queued(const std::string& run_id, UserId user, std::string automation_id) {
    std::lock_guard lock(mutex_);
    waiting_[run_id] = Waiting{std::move(user), std::move(automation_id), for_good_};
}

bool RunOwners::still_waits(const std::string& run_id, const UserId& served) {
    std::lock_guard lock(mutex_);
    auto found = waiting_.find(run_id);
    return found != waiting_.end() && !found->second.cancelled && found->second.user == served;
}

RunOwners::Start RunOwners::begin(const std::string& run_id, const UserId& served) {
    std::lock_guard lock(mutex_);
    auto found = waiting_.find(run_id);
    if (found == waiting_.end()) return Start::cancelled;
    const Waiting waited = std::move(found->second);
    waiting_.erase(found);
    if (waited.user != served) return Start::user_left;
    if (waited.cancelled) return Start::cancelled;
    runs_[run_id] = Run{waited.user, waited.automation_id, false, false};
    return Start::go;
}

void RunOwners::started(const std::string& run_id, UserId user, std::string automation_id) {
    std::lock_guard lock(mutex_);
    runs_[run_id] = Run{std::move(user), std::move(automation_id), false, false};
}

void RunOwners::finished(const std::string& run_id, const std::optional<std::string>& engine_run_id) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids{run_id};
    if (auto moved = rekeyed_.find(run_id); moved != rekeyed_.end()) {
        ids.push_back(moved->second);
        rekeyed_.erase(moved);
    }
    if (engine_run_id) ids.push_back(*engine_run_id);
    for (const std::string& id : ids) {
        runs_.erase(id);
        waiting_.erase(id);
        std::erase_if(questions_, [&](const auto& q) { return q.second.run_id == id; });
    }
}

bool RunOwners::stopping(const std::string& run_id) {
    std::lock_guard lock(mutex_);
    auto id = open_id(run_id);
    return id && (runs_[*id].stopping || for_good_);
}

std::optional<std::string> RunOwners::open_id(const std::string& run_id) {
    if (runs_.contains(run_id)) return run_id;
    if (auto moved = rekeyed_.find(run_id); moved != rekeyed_.end() && runs_.contains(moved->second)) {
        return moved->second;
    }
    return std::nullopt;
}

std::optional<std::string> RunOwners::run_of(const std::optional<nlohmann::json>& payload) {
    if (auto id = text_member(payload, "runId")) {
        if (auto open = open_id(*id)) return open;
    }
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
        if (run == runs_.end()) {
            if (auto known = open_id(*id)) {
                run = runs_.find(*known);
            } else {
                // The engine's own id for a run it was sent: the one started run not heard of yet.
                std::vector<std::string> unheard;
                for (const auto& [open, r] : runs_) {
                    if (!r.heard) unheard.push_back(open);
                }
                if (unheard.size() == 1) {
                    auto node = runs_.extract(unheard.front());
                    node.key() = *id;
                    run = runs_.insert(std::move(node)).position;
                    rekeyed_[unheard.front()] = *id;
                    for (auto& [question, about] : questions_) {
                        if (about.run_id == unheard.front()) about.run_id = *id;
                    }
                    verdict.rekeyed = std::pair{unheard.front(), *id};
                } else {
                    // A run first heard of here belongs to the user served now.
                    run = runs_.emplace(*id, Run{served, {}, false, true}).first;
                }
            }
        }
        run->second.heard = true;
        if (run->second.automation_id.empty()) {
            run->second.automation_id = text_member(payload, "automationId").value_or("");
        }
        verdict.forward = run->second.user == served;
        const auto phase = text_member(payload, "phase").value_or("");
        if (terminal(phase)) {
            if (run->second.stopping && phase != "completed") verdict.stop_note = artifact_dir(*payload);
            const std::string ended = run->first;
            std::erase_if(questions_, [&](const auto& q) { return q.second.run_id == ended; });
            std::erase_if(rekeyed_, [&](const auto& r) { return r.second == ended; });
            runs_.erase(run);
        }
        return verdict;
    }
    if (type == "automation.progress" || type == "automation.log") {
        if (auto id = run_of(payload)) {
            verdict.forward = runs_[*id].user == served;
        } else {
            // With several runs open, a line that names none is nobody's in particular: it stays here.
            verdict.forward = runs_.empty();
        }
        return verdict;
    }
    if (type == "automation.prompt_request") {
        auto question = text_member(payload, "promptId");
        const auto id = run_of(payload);
        if (!id && !runs_.empty()) {
            // A question no run can be found for: nobody may answer it, and the engine is not left waiting.
            verdict.forward = false;
            if (question) verdict.stop.questions.push_back(*question);
            return verdict;
        }
        Run* run = id ? &runs_[*id] : nullptr;
        const UserId owner = run ? run->user : served;
        if (for_good_ || owner != served || (run && run->stopping)) {
            // Nobody who may answer it is here: the engine is not left waiting. Its run is told to stop first (once
            // more when it was told already, and asked only afterwards), so that the cancel ends the question
            // instead of an answer the run would go on with; the answer after it is for an engine that keeps a
            // question open through a cancel.
            verdict.forward = false;
            if (question) verdict.stop.questions.push_back(*question);
            if (run) {
                if (!for_good_) run->stopping = true;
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
            if (auto id = run_of(payload)) {
                verdict.forward = runs_[*id].user == served;
            } else {
                verdict.forward = runs_.empty();
            }
            return verdict;
        }
        verdict.forward = found->second.user == served;
        questions_.erase(found);
        return verdict;
    }
    return verdict;
}

template <class Pick>
StopOrder RunOwners::stop_where(Pick pick, bool noted) {
    StopOrder order;
    std::lock_guard lock(mutex_);
    for (auto& [id, run] : runs_) {
        if (run.stopping || !pick(run.user)) continue;
        if (noted) run.stopping = true;
        order.runs.push_back(id);
    }
    for (auto& [id, waiting] : waiting_) {
        if (pick(waiting.user)) waiting.cancelled = true;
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

StopOrder RunOwners::stop_for_good() {
    {
        std::lock_guard lock(mutex_);
        for_good_ = true;
    }
    return stop_where([](const UserId&) { return true; }, false);
}

CancelOrder RunOwners::cancel_of(const UserId& user, const std::optional<std::string>& run_id) {
    CancelOrder order;
    std::lock_guard lock(mutex_);
    const std::optional<std::string> named = run_id ? open_id(*run_id) : std::nullopt;
    for (auto& [id, waiting] : waiting_) {
        if (waiting.user != user || waiting.cancelled || (run_id && *run_id != id)) continue;
        waiting.cancelled = true;
        order.waiting.push_back(id);
    }
    for (const auto& [id, run] : runs_) {
        if (run.user == user && (!run_id || named == id)) order.engine = true;
    }
    return order;
}

bool RunOwners::asked(const std::string& prompt_id, const UserId& user) {
    std::lock_guard lock(mutex_);
    auto found = questions_.find(prompt_id);
    return found != questions_.end() && found->second.user == user;
}

bool RunOwners::current_is_of(const nlohmann::json& current, const UserId& user) {
    if (!current.is_object()) return false;
    std::lock_guard lock(mutex_);
    const std::optional<nlohmann::json> payload = current;
    if (auto id = text_member(payload, "runId")) {
        auto open = open_id(*id);
        return open && runs_[*open].user == user;
    }
    const auto automation = text_member(payload, "automationId");
    std::optional<UserId> owner;
    for (const auto& [id, run] : runs_) {
        if (!automation || run.automation_id != *automation) continue;
        if (owner) return false;  // two of them: it cannot be told whose
        owner = run.user;
    }
    return owner && *owner == user;
}

void RunOwners::engine_ended() {
    std::lock_guard lock(mutex_);
    runs_.clear();
    rekeyed_.clear();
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
