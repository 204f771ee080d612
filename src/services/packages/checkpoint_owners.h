#pragma once
// Whose each resume checkpoint is. The engine keeps the checkpoints of an automation in one state folder for the
// whole device, in a form of its own that is left as it is; which clinician's run wrote one is kept beside them in
// checkpoint_owners_file_name, written just before each run of the automation is sent: that run's user (the
// record file's own modification time marks the run's start), and the users of the checkpoints earlier runs left,
// each with the modification time the checkpoint had then. A checkpoint changed after the last run began is that
// run's user's; one unchanged since an earlier record is that record's user's; any other (written before these
// records were kept, or changed by something this program did not send) is nobody's. Only the served user's own
// checkpoints are offered for resuming, resumed or deleted, so a run stopped because its user signed out is never
// offered to the next clinician.
//
// Threading: nothing is kept in memory and no lock is taken. Runs are sent one at a time (the engine's restart
// lock), so one writer at a time; readers only read.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace helvo::services::packages {

using CheckpointUser = std::optional<std::string>;  // none: a run of nobody signed in

inline constexpr std::string_view checkpoint_owners_file_name = ".kosu-sahibi.json";

// A run of `user` is about to be sent: the checkpoints present are attributed as described above and the run
// becomes the folder's last. Creates the folder when missing. On a failure (its text answered) the record is
// removed where it can be, which leaves every checkpoint nobody's.
std::expected<void, std::string> note_checkpoint_run(const std::filesystem::path& state_dir,
                                                     const CheckpointUser& user);

// The user of one checkpoint file of the folder; nothing when it is nobody's.
std::optional<CheckpointUser> checkpoint_owner(const std::filesystem::path& state_dir,
                                               const std::filesystem::path& file);

// Whether the checkpoint file is `user`'s own (never while nobody is signed in).
bool checkpoint_is_of(const std::filesystem::path& state_dir, const std::filesystem::path& file,
                      const CheckpointUser& user);

}  // namespace helvo::services::packages
