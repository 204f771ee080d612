#pragma once
// Whose each resume checkpoint is, and each clinician's kept apart. The engine keeps the checkpoints of an
// automation in one state folder for the whole device, in a form of its own that is left as it is, and a run writes
// (or on completing removes) its own there. Two things keep one clinician's checkpoints from another's run:
//
//  - which clinician's run wrote a checkpoint is kept beside them in checkpoint_owners_file_name, written just before
//    each run of the automation is sent: that run's user (the record file's own modification time marks the run's
//    start), and the users of the checkpoints earlier runs left, each with the modification time the checkpoint had
//    then. A checkpoint changed after the last run began is that run's user's; one unchanged since an earlier record
//    is that record's user's; any other (written before these records were kept, or changed by something this
//    program did not send) is nobody's.
//  - before a run is sent, every other user's checkpoints are set aside into that user's folder below
//    set_aside_folder_name, and the run's user's own set-aside checkpoints are put back: the engine sees only the
//    run's user's, so another clinician's run never overwrites or removes them, and they come back when their
//    user runs the automation again. Nobody's stay where they are.
//
// Only the served user's own checkpoints (in the state folder or set aside) are offered for resuming, resumed or
// deleted, so a run stopped because its user signed out is never offered to the next clinician.
//
// Threading: nothing is kept in memory and no lock is taken. Runs are sent one at a time (the engine's restart
// lock), so one writer at a time; readers only read, and may miss a checkpoint that is being moved.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace helvo::services::packages {

using CheckpointUser = std::optional<std::string>;  // none: a run of nobody signed in

inline constexpr std::string_view checkpoint_owners_file_name = ".kosu-sahibi.json";
inline constexpr std::string_view set_aside_folder_name = ".kullanicilar";

// The folder where `user`'s checkpoints of the automation wait while other users run it (the user id is checked
// by whoever serves the user: it is one folder name).
std::filesystem::path set_aside_folder(const std::filesystem::path& state_dir, std::string_view user);

// A run of `user` is about to be sent: the other users' checkpoints are set aside, the user's own put back, the
// checkpoints present attributed as described above, and the run becomes the folder's last. Creates the folder when
// missing. A failure (its text answered) means the run must not be sent: a checkpoint of another user that could
// not be set aside stays where it was, still theirs; a record that could not be written is removed where it can be,
// which leaves the checkpoints in the state folder nobody's (those set aside stay their users').
std::expected<void, std::string> note_checkpoint_run(const std::filesystem::path& state_dir,
                                                     const CheckpointUser& user);

// The user's own checkpoint files of the automation: those of the state folder its runs wrote, and those set aside
// for it whose name is not among the former. None for nobody.
std::vector<std::filesystem::path> checkpoints_of(const std::filesystem::path& state_dir, const CheckpointUser& user);

// The user of one checkpoint file of the folder; nothing when it is nobody's.
std::optional<CheckpointUser> checkpoint_owner(const std::filesystem::path& state_dir,
                                               const std::filesystem::path& file);

// Whether the checkpoint file is `user`'s own (never while nobody is signed in).
bool checkpoint_is_of(const std::filesystem::path& state_dir, const std::filesystem::path& file,
                      const CheckpointUser& user);

}  // namespace helvo::services::packages
