#pragma once
// Which clinician each automation run belongs to, so that a run never outlives its user on a shared workstation.
//
// A run belongs to the user the program served when its automation_run arrived (none while nobody was signed in);
// a run the engine reports without that start belongs to the user served at its first event. Runs wait their
// turn (the engine runs one at a time): a waiting run that its user cancels, or whose user is no longer served
// when its turn comes, never starts. The engine may name a run with an id of its own: the first lifecycle event of
// an unknown id while exactly one started run has not been heard of yet is that run, and its record moves to the
// engine's id. An event without a run id belongs to the one open run; with several open, to nobody.
//
// What follows from it:
//  - the engine's events about a run reach the page only while the run's user is the one the program serves: the
//    next clinician never sees the previous one's progress, log lines or questions, nor lines nobody can place;
//  - a question the page is shown carries `userId`, its run's user, so the page shows it to that user alone;
//  - a question of a run whose user is not served, that is being stopped, or that cannot be placed, is answered at
//    once as cancelled (null), so the engine never waits for someone who has left; the run it belongs to is told
//    to stop just before (again when it was told already), so that the cancel, not the answer, ends it;
//  - a change of user (or the page's own request as its user signs out) stops the leaving user's runs: the engine
//    is asked to cancel, their open questions are answered as cancelled, and when such a run ends without
//    completing, its output folder gets a note (user_data::run_stop_note_name) saying it was stopped because its
//    user signed out;
//  - "Durdur" stops the served user's own runs only, and the status answers only the served user's run.
//
// Threading: every member may be called from any thread; one lock guards the tables and is never held across a
// call out of this class.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo::services::engine {

class SidecarManager;

using UserId = std::optional<std::string>;

// The runs told to stop and the questions to answer as cancelled.
struct StopOrder {
    std::vector<std::string> runs;
    std::vector<std::string> questions;
};

// What to do with one engine event besides the usual.
struct EventVerdict {
    bool forward = true;                             // hand it on to the page
    std::optional<UserId> owner_tag;                 // a forwarded question gets this as `userId`
    StopOrder stop;                                  // a question nobody here may answer, and its run
    std::optional<std::filesystem::path> stop_note;  // the output folder of a stopped run that ended
    // The engine named a started run anew: {the id automation_run gave, the engine's}.
    std::optional<std::pair<std::string, std::string>> rekeyed;
};

// What the served user's "Durdur" stops: the engine's run (one cancel) and runs still waiting their turn.
struct CancelOrder {
    bool engine = false;
    std::vector<std::string> waiting;
};

class RunOwners {
public:
    // How a run that waited fares when its turn comes.
    enum class Start { go, cancelled, user_left };

    // automation_run as it arrives, for `user`: the run waits for its turn.
    void queued(const std::string& run_id, UserId user, std::string automation_id);
    // Whether a waiting run still waits: false once it was cancelled or its user is no longer `served`.
    bool still_waits(const std::string& run_id, const UserId& served);
    // Its turn: the run opens (go) unless it was cancelled or its user is no longer `served`; either way it no longer
    // waits.
    Start begin(const std::string& run_id, const UserId& served);
    // A run opened at once, without waiting.
    void started(const std::string& run_id, UserId user, std::string automation_id = {});
    // The run's request has ended (answered or failed): nothing more comes of it, under its own id or the id the
    // engine gave it.
    void finished(const std::string& run_id, const std::optional<std::string>& engine_run_id = std::nullopt);
    // Whether the run was told to stop because its user left.
    bool stopping(const std::string& run_id);

    // One engine event without id (type as the engine wrote it), while `served` is the program's user.
    EventVerdict on_event(std::string_view type, const std::optional<nlohmann::json>& payload, const UserId& served);

    // Marks every run not of `keep` that is not being stopped yet as stopping, and answers what to send for them;
    // runs of theirs still waiting will not start.
    StopOrder stop_all_but(const UserId& keep);
    // The same for the runs of `user` alone.
    StopOrder stop_runs_of(const UserId& user);
    // Nobody is left to answer the engine (the program's input has ended): every open run is told to stop and its
    // questions answered as cancelled, runs waiting their turn, or queued from now on, will not start, and every
    // later question is answered as cancelled at once, its run told to stop again. No stop note: its user did not
    // leave.
    StopOrder stop_for_good();
    // The user's own "Durdur": their runs (only `run_id` when given); waiting ones will not start.
    CancelOrder cancel_of(const UserId& user, const std::optional<std::string>& run_id);

    // Whether the question `prompt_id` was handed to the page for `user` and is still open: only then may that user
    // answer it.
    bool asked(const std::string& prompt_id, const UserId& user);

    // Whether the run the engine's status names as current (`runId`, else `automationId`) is `user`'s.
    bool current_is_of(const nlohmann::json& current, const UserId& user);

    // The engine's output ended: every run and question of it is over.
    void engine_ended();

    // Open runs, for tests.
    std::size_t open_runs();

private:
    struct Run {
        UserId user;
        std::string automation_id;
        bool stopping = false;
        bool heard = false;  // a lifecycle event with its own id came
    };
    struct Waiting {
        UserId user;
        std::string automation_id;
        bool cancelled = false;
    };
    struct Question {
        std::optional<std::string> run_id;
        UserId user;
    };

    // The run an event speaks of: by its runId when known, else the one open run. Lock held.
    std::optional<std::string> run_of(const std::optional<nlohmann::json>& payload);
    // The open run a run id names, following a re-key. Lock held.
    std::optional<std::string> open_id(const std::string& run_id);
    // The runs `pick` chooses by user: marked stopping when `noted` (a stop note at their end), told to stop either
    // way.
    template <class Pick>
    StopOrder stop_where(Pick pick, bool noted = true);

    std::mutex mutex_;
    bool for_good_ = false;  // stop_for_good was called
    std::map<std::string, Run> runs_;
    std::map<std::string, Waiting> waiting_;
    std::map<std::string, std::string> rekeyed_;  // the id automation_run gave -> the engine's
    std::map<std::string, Question> questions_;
};

// Sends what a stop order asks: one "automation.cancel" when runs are to stop, and a null answer for each
// question. Nothing waits; failures are logged.
void send_stop_order(SidecarManager& manager, const StopOrder& order);

// Writes the stop note into a run folder that lies inside the output roots; anything else is logged and left.
void write_stop_note(const std::filesystem::path& run_dir);

}  // namespace helvo::services::engine
