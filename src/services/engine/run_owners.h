#pragma once
// Which clinician each automation run belongs to, so that a run never outlives its user on a shared workstation.
//
// A run belongs to the user the program served when automation_run sent it (none while nobody was signed in); a
// run the engine reports without that start belongs to the user served at its first event. The engine runs one
// automation at a time, so an event without a known run id (a log line, a question) belongs to the one open run.
//
// What follows from it:
//  - the engine's events about a run reach the page only while the run's user is the one the program serves: the
//    next clinician never sees the previous one's progress, log lines or questions;
//  - a question the page is shown carries `userId`, its run's user, so the page shows it to that user alone;
//  - a question of a run whose user is not served, or that is being stopped, is answered at once as cancelled
//    (null), so the engine never waits for someone who has left;
//  - a change of user (or the page's own request as its user signs out) stops the leaving user's runs: the engine
//    is asked to cancel, their open questions are answered as cancelled, and when such a run ends without
//    completing, its output folder gets a note (user_data::run_stop_note_name) saying it was stopped because its
//    user signed out.
//
// Threading: every member may be called from any thread; one lock guards the tables and is never held across a
// call out of this class.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
};

class RunOwners {
public:
    // automation_run, before its request goes out.
    void started(const std::string& run_id, UserId user);
    // The run's request has ended (answered or failed): nothing more comes of it.
    void finished(const std::string& run_id);

    // One engine event without id (type as the engine wrote it), while `served` is the program's user.
    EventVerdict on_event(std::string_view type, const std::optional<nlohmann::json>& payload, const UserId& served);

    // Marks every run not of `keep` that is not being stopped yet as stopping, and answers what to send for them.
    StopOrder stop_all_but(const UserId& keep);
    // The same for the runs of `user` alone.
    StopOrder stop_runs_of(const UserId& user);

    // The engine's output ended: every run and question of it is over.
    void engine_ended();

    // Open runs, for tests.
    std::size_t open_runs();

private:
    struct Run {
        UserId user;
        bool stopping = false;
    };
    struct Question {
        std::optional<std::string> run_id;
        UserId user;
    };

    // The run an event speaks of: by its runId when known, else the one open run. Lock held.
    std::optional<std::string> run_of(const std::optional<nlohmann::json>& payload);
    template <class Pick>
    StopOrder stop_where(Pick pick);

    std::mutex mutex_;
    std::map<std::string, Run> runs_;
    std::map<std::string, Question> questions_;
};

// Sends what a stop order asks: one "automation.cancel" when runs are to stop, and a null answer for each
// question. Nothing waits; failures are logged.
void send_stop_order(SidecarManager& manager, const StopOrder& order);

// Writes the stop note into a run folder that lies inside the output roots; anything else is logged and left.
void write_stop_note(const std::filesystem::path& run_dir);

}  // namespace helvo::services::engine
