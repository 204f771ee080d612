#include "commands/storage.h"

#include "services/user_data/legacy_migration.h"
#include "services/user_data/notes.h"
#include "services/user_data/storage.h"

namespace helvo::commands {

namespace user_data = services::user_data;

namespace {

using user_data::UserStore;

template <class T>
CommandOutcome answer(std::expected<T, std::string> result) {
    if (!result) return fail_message(result.error());
    return answer_json(*result);
}

}  // namespace

CommandOutcome cmd_patient_list(CommandContext&) {
    UserStore store;
    return answer_json(user_data::patient_list(store));
}

CommandOutcome cmd_patient_read_meta(CommandContext& ctx) {
    UserStore store;
    return answer(user_data::patient_read_meta(store, ctx.args.text("id")));
}

CommandOutcome cmd_patient_list_visits(CommandContext& ctx) {
    UserStore store;
    return answer(user_data::patient_list_visits(store, ctx.args.text("id")));
}

CommandOutcome cmd_patient_read_visit(CommandContext& ctx) {
    UserStore store;
    return answer(user_data::patient_read_visit(store, ctx.args.text("id"), ctx.args.text("runId")));
}

CommandOutcome cmd_index_read(CommandContext&) {
    UserStore store;
    return answer_json(user_data::index_read(store));
}

CommandOutcome cmd_run_list(CommandContext&) {
    UserStore store;
    return answer(user_data::run_list(store));
}

CommandOutcome cmd_run_read_meta(CommandContext& ctx) {
    UserStore store;
    return answer(user_data::run_read_meta(store, ctx.args.text("runId")));
}

CommandOutcome cmd_run_read_patient_ids(CommandContext& ctx) {
    UserStore store;
    return answer(user_data::run_read_patient_ids(store, ctx.args.text("runId")));
}

CommandOutcome cmd_verification_read(CommandContext& ctx) {
    UserStore store;
    return answer(user_data::verification_read(store, ctx.args.text("runId")));
}

CommandOutcome cmd_run_delete(CommandContext& ctx) {
    UserStore store;
    if (auto deleted = user_data::run_delete(store, ctx.args.text("runId")); !deleted) {
        return fail_message(deleted.error());
    }
    return answer_null();
}

CommandOutcome cmd_storage_data_dir_path(CommandContext&) {
    return answer_json(nlohmann::json(user_data::storage_data_dir_path()));
}

CommandOutcome cmd_storage_open_data_dir(CommandContext&) {
    auto opened = user_data::storage_open_data_dir();
    if (!opened) return fail_message(opened.error());
    return answer_json(nlohmann::json(*opened));
}

CommandOutcome cmd_note_read(CommandContext& ctx) {
    UserStore store;
    auto note = user_data::note_read(store, ctx.args.text("patientId"));
    if (!note) return fail_message(note.error());
    if (!*note) return answer_null();
    return answer_json(nlohmann::json(std::move(**note)));
}

// Fails with the error text, or, when the note changed since the editor read it (`readText`), with
// {kind: "changed", message, stored} carrying the note stored now.
CommandOutcome cmd_note_write(CommandContext& ctx) {
    UserStore store;
    const std::optional<std::string> read_before = ctx.args.opt_text("readText");
    auto written = user_data::note_write(store, ctx.args.text("patientId"), ctx.args.text("text"), read_before);
    if (written) return answer_null();
    if (!written.error().stored_now) return fail_message(written.error().message);
    return fail_value(nlohmann::json{
        {"kind", "changed"}, {"message", written.error().message}, {"stored", *written.error().stored_now}});
}

CommandOutcome cmd_migrate_legacy_data_for_user(CommandContext& ctx) {
    auto report = user_data::migrate_legacy_data_for_user(ctx.args.text("userId"));
    if (!report) return fail_message(report.error());
    return answer_json(report->to_json());
}

}  // namespace helvo::commands
