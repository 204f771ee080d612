#pragma once
// The page's commands of the user's clinical records, the doctor's notes and the copy of the older shared store.
// All synchronous but storage_open_data_dir, which waits for the desktop's launcher and runs as a task.

#include <string_view>

#include "commands/context.h"

namespace helvo::commands {

// note_read and note_write name the user the page read the note as (`userId`, optional for older callers): a
// note is read from and written to that user's folder only. While the program serves another user the dispatcher
// refuses the call with {kind: "otherUser", message}; nothing is read or written.
inline constexpr std::string_view note_read_other_user_text =
    "Bu pencere başka bir kullanıcının oturumunda açılmıştı; not okunmadı.";
inline constexpr std::string_view note_write_other_user_text =
    "Bu not başka bir kullanıcının oturumunda açılmıştı; şimdi açık olan hesaba kaydedilmedi.";
// The same refusals while nobody is signed in.
inline constexpr std::string_view note_read_nobody_text = "Oturum kapandı; not okunmadı.";
inline constexpr std::string_view note_write_nobody_text = "Oturum kapandı; not kaydedilmedi.";

CommandOutcome cmd_patient_list(CommandContext& ctx);
CommandOutcome cmd_patient_read_meta(CommandContext& ctx);
CommandOutcome cmd_patient_list_visits(CommandContext& ctx);
CommandOutcome cmd_patient_read_visit(CommandContext& ctx);
CommandOutcome cmd_index_read(CommandContext& ctx);
CommandOutcome cmd_run_list(CommandContext& ctx);
CommandOutcome cmd_run_read_meta(CommandContext& ctx);
CommandOutcome cmd_run_read_patient_ids(CommandContext& ctx);
CommandOutcome cmd_verification_read(CommandContext& ctx);
CommandOutcome cmd_run_delete(CommandContext& ctx);
CommandOutcome cmd_storage_data_dir_path(CommandContext& ctx);
CommandOutcome cmd_storage_open_data_dir(CommandContext& ctx);
CommandOutcome cmd_note_read(CommandContext& ctx);
CommandOutcome cmd_note_write(CommandContext& ctx);
CommandOutcome cmd_migrate_legacy_data_for_user(CommandContext& ctx);

}  // namespace helvo::commands
