#include "commands/dispatcher.h"

#include <exception>

#include <fmt/format.h>

#include "commands/alarm.h"
#include "commands/artifacts.h"
#include "commands/auth.h"
#include "commands/automation.h"
#include "commands/cloud.h"
#include "commands/cloud_settings.h"
#include "commands/config.h"
#include "commands/consultation.h"
#include "commands/crypto.h"
#include "commands/dev_lab.h"
#include "commands/diagnostics.h"
#include "commands/dictionary.h"
#include "commands/engine.h"
#include "commands/files.h"
#include "commands/frontend_log.h"
#include "commands/hbys_accounts.h"
#include "commands/marketplace.h"
#include "commands/packages.h"
#include "commands/storage.h"
#include "commands/updater.h"
#include "commands/usage.h"
#include "services/alarm/rules.h"
#include "services/cloud_store.h"
#include "services/hbys_accounts.h"
#include "services/user_data/data_dir.h"
#include "common/json.h"
#include "task_pool.h"

namespace helvo::commands {

namespace {

using K = ArgKind;

// Argument lists, in reading order. Shared where several commands read the same keys.
constexpr std::span<const ArgSpec> kNone{};
constexpr ArgSpec kFilePath[] = {{"filePath", K::path}};
constexpr ArgSpec kWriteTextFile[] = {{"filePath", K::path}, {"content", K::text}};
constexpr ArgSpec kKey[] = {{"key", K::text}};
constexpr ArgSpec kKeyValue[] = {{"key", K::text}, {"value", K::json}};
constexpr ArgSpec kCollectBundle[] = {{"lines", K::opt_count}, {"clientState", K::opt_json}};
constexpr ArgSpec kSubmitDiagnostic[] = {{"args", K::record, "SubmitDiagnosticArgs", check_submit_diagnostic_args}};
constexpr ArgSpec kLogBatch[] = {{"entries", K::record_list, "FrontendLogEntry", check_frontend_log_entry}};
constexpr ArgSpec kSidecarRequest[] = {{"msgType", K::text}, {"payload", K::opt_json}};
constexpr ArgSpec kAutomationRun[] = {{"automationId", K::text},
                                      {"accountId", K::text},
                                      {"storageUserId", K::opt_text},
                                      {"config", K::opt_json},
                                      {"source", K::opt_text}};
constexpr ArgSpec kPromptResponse[] = {{"promptId", K::text}, {"value", K::json}};
constexpr ArgSpec kAuthAttach[] = {
    {"accountId", K::text},
    {"silentLogin", K::opt_record, "SilentLoginPayload", services::consultation::check_silent_login_payload}};
constexpr ArgSpec kAuthAttachTarget[] = {{"accountId", K::text}, {"url", K::text}, {"successSelector", K::opt_text}};
constexpr ArgSpec kAccountId[] = {{"accountId", K::text}};
constexpr ArgSpec kUserId[] = {{"userId", K::text}};
constexpr ArgSpec kOptUserId[] = {{"userId", K::opt_text}};
constexpr ArgSpec kRunIds[] = {{"runIds", K::text_list}};
constexpr ArgSpec kSaveTokens[] = {{"userId", K::text},
                                   {"tokens", K::record, "StoredAuthTokens", services::check_stored_auth_tokens}};
constexpr ArgSpec kSaveProfile[] = {{"userId", K::text},
                                    {"profile", K::record, "CachedProfile", services::check_cached_profile}};
constexpr ArgSpec kUrl[] = {{"url", K::text}};
constexpr ArgSpec kEmail[] = {{"email", K::text}};
constexpr ArgSpec kBuildKeyBackup[] = {{"userId", K::opt_text}, {"password", K::text}};
constexpr ArgSpec kRestoreKeyBackup[] = {{"userId", K::opt_text},
                                         {"password", K::text},
                                         {"blob", K::text},
                                         {"kdfParams", K::record, "KdfParams", commands::check_kdf_params}};
constexpr ArgSpec kAccountsSave[] = {{"account", K::record, "HbysAccount", services::check_hbys_account},
                                     {"password", K::opt_text}};
constexpr ArgSpec kUsername[] = {{"username", K::text}};
constexpr ArgSpec kId[] = {{"id", K::text}};
constexpr ArgSpec kIdRunId[] = {{"id", K::text}, {"runId", K::text}};
constexpr ArgSpec kRunId[] = {{"runId", K::text}};
constexpr ArgSpec kOptRunId[] = {{"runId", K::opt_text}};
constexpr ArgSpec kPatientId[] = {{"patientId", K::text}};
constexpr ArgSpec kNoteRead[] = {{"patientId", K::text}, {"userId", K::opt_text}};
constexpr ArgSpec kNoteWrite[] = {
    {"patientId", K::text}, {"text", K::text}, {"readText", K::opt_text}, {"userId", K::opt_text}};
constexpr ArgSpec kDir[] = {{"dir", K::path}};
constexpr ArgSpec kPath[] = {{"path", K::path}};
constexpr ArgSpec kSourceDir[] = {{"sourceDir", K::path}};
constexpr ArgSpec kHlvPath[] = {{"hlvPath", K::path}};
constexpr ArgSpec kAutomationId[] = {{"automationId", K::text}};
constexpr ArgSpec kResumeClear[] = {{"automationId", K::text}, {"keys", K::opt_text_list}};
constexpr ArgSpec kPackageId[] = {{"packageId", K::text}};
constexpr ArgSpec kMarketplaceInstall[] = {{"automationId", K::text},
                                           {"artifact", K::record, "PackageArtifact", check_package_artifact}};
constexpr ArgSpec kArtifact[] = {{"artifact", K::record, "PackageArtifact", check_package_artifact}};
constexpr ArgSpec kFetchNow[] = {{"accountId", K::text}, {"birimId", K::u32}};
constexpr ArgSpec kMarkRead[] = {{"id", K::text}, {"read", K::boolean}};
constexpr ArgSpec kStartPolling[] = {{"accountId", K::text}, {"birimId", K::u32}, {"intervalSecs", K::opt_u64}};
constexpr ArgSpec kEnabled[] = {{"enabled", K::boolean}};
constexpr ArgSpec kInjectDummy[] = {
    {"count", K::opt_count}, {"department", K::opt_text}, {"priority", K::opt_text}, {"waitMinutes", K::opt_i64}};
constexpr ArgSpec kAlarmRules[] = {{"rules", K::record, "AlarmRules", services::alarm::check_alarm_rules},
                                   {"userId", K::opt_text}};
constexpr ArgSpec kRuleId[] = {{"ruleId", K::text}};
constexpr ArgSpec kSnooze[] = {{"ruleId", K::text}, {"minutes", K::i64}};
constexpr ArgSpec kWords[] = {{"words", K::text_list}};

// Whose each command acts for (user_rule.h). Rows without one act for the served user alone.
using W = Whose;
// The program and the device: the configuration, the log, updates, installed automations, the output folders
// (plain files in the documents folder of the system account), the engine itself, the sign-in screen's addresses.
constexpr UserRule kDeviceWide{.whose = W::device};
constexpr UserRule kServedUser{};
// The served user's own key, or the device's while nobody is signed in.
constexpr UserRule kOwnKey{.whose = W::served_or_nobody, .key = "userId", .other_user_text = key_not_theirs_text};
// The sign-in flow restores, keeps and drops the remembered user's session before the program serves anybody.
constexpr UserRule kRememberedSession{
    .whose = W::served_or_remembered, .key = "userId", .other_user_text = session_not_theirs_text};
constexpr UserRule kRememberedTokens{.whose = W::served_or_remembered,
                                     .key = "userId",
                                     .other_user_text = session_not_theirs_text,
                                     .form = RefusalForm::token_store};
constexpr UserRule kNamesServedUser{.whose = W::served, .key = "userId"};
constexpr UserRule kUsagePendingUser{.whose = W::served, .key = "userId", .other_user_text = usage_not_theirs_text};
constexpr UserRule kRunStorageUser{
    .whose = W::served, .key = "storageUserId", .other_user_text = user_changed_before_start_text};
constexpr UserRule kHbysLoginsUser{.whose = W::served, .nobody_text = services::no_user_text};
constexpr UserRule kNoteReadUser{.whose = W::served,
                                 .key = "userId",
                                 .other_user_text = note_read_other_user_text,
                                 .nobody_text = note_read_nobody_text,
                                 .form = RefusalForm::other_user_kind};
constexpr UserRule kNoteWriteUser{.whose = W::served,
                                  .key = "userId",
                                  .other_user_text = note_write_other_user_text,
                                  .nobody_text = note_write_nobody_text,
                                  .form = RefusalForm::other_user_kind};
constexpr UserRule kAlarmRulesUser{.whose = W::served, .key = "userId", .other_user_text = alarm_rules_other_user_text};
constexpr UserRule kEngineMessageUser{.whose = W::engine_message, .other_user_text = key_not_theirs_text};
constexpr UserRule kForgetRemembered{.whose = W::remembered_is_served};
// An HBYS session is its clinician's; the attach commands answer every outcome as an AttachResult.
constexpr UserRule kHbysSessionUser{.whose = W::served, .form = RefusalForm::attach_result};

constexpr auto S = CommandMode::sync;
constexpr auto T = CommandMode::task;
constexpr bool state = true;
constexpr bool no_state = false;

// Every command of the page, each with a body of its own.
constexpr CommandEntry kCommands[] = {
    // Shell and files
    // open_path waits for the desktop's launcher, which can take seconds: it runs as a task so that the window's
    // thread never waits on it.
    {"open_path", T, kFilePath, no_state, cmd_open_path, kDeviceWide},
    {"file_exists", S, kFilePath, no_state, cmd_file_exists, kDeviceWide},
    {"write_text_file", S, kWriteTextFile, no_state, cmd_write_text_file, kDeviceWide},
    {"check_app_translocation", S, kNone, no_state, cmd_check_app_translocation, kDeviceWide},
    // Configuration, diagnostics and updates
    {"config_get", S, kKey, state, commands::cmd_config_get, kDeviceWide},
    {"config_set", S, kKeyValue, state, commands::cmd_config_set, kDeviceWide},
    // diagnostic_open_log_dir waits for the desktop's launcher, like open_path.
    {"diagnostic_open_log_dir", T, kNone, no_state, cmd_diagnostic_open_log_dir, kDeviceWide},
    {"diagnostic_log_dir_path", S, kNone, no_state, cmd_diagnostic_log_dir_path, kDeviceWide},
    {"diagnostic_previous_crash", S, kNone, state, cmd_diagnostic_previous_crash, kDeviceWide},
    {"diagnostic_collect_bundle", S, kCollectBundle, state, cmd_diagnostic_collect_bundle, kDeviceWide},
    {"diagnostic_submit", T, kSubmitDiagnostic, state, cmd_diagnostic_submit, kDeviceWide},
    {"frontend_log_batch", S, kLogBatch, no_state, cmd_frontend_log_batch, kDeviceWide},
    {"check_for_update", T, kNone, state, cmd_check_for_update, kDeviceWide},
    {"install_update", T, kNone, state, cmd_install_update, kDeviceWide},
    // Engine bridge and automation runs
    {"ping_sidecar", T, kNone, state, cmd_ping_sidecar, kDeviceWide},
    {"sidecar_request", T, kSidecarRequest, state, cmd_sidecar_request, kEngineMessageUser},
    {"sidecar_status", T, kNone, state, cmd_sidecar_status, kDeviceWide},
    {"automation_list", T, kNone, state, cmd_automation_list, kDeviceWide},
    {"automation_run", T, kAutomationRun, state, cmd_automation_run, kRunStorageUser},
    {"automation_cancel", T, kOptRunId, state, cmd_automation_cancel, kServedUser},
    {"automation_status", T, kNone, state, cmd_automation_status, kServedUser},
    {"automation_prompt_response", T, kPromptResponse, state, cmd_automation_prompt_response, kServedUser},
    {"automation_stop_user_runs", S, kNone, state, cmd_automation_stop_user_runs, kServedUser},
    {"auth_attach", T, kAuthAttach, state, cmd_auth_attach, kHbysSessionUser},
    {"auth_attach_target", T, kAuthAttachTarget, state, cmd_auth_attach_target, kHbysSessionUser},
    {"auth_authorize", T, kAccountId, state, cmd_auth_authorize, kServedUser},
    {"auth_logout", T, kAccountId, state, cmd_auth_logout, kServedUser},
    {"auth_check_session", T, kAccountId, state, cmd_auth_check_session, kServedUser},
    {"usage_pending", S, kUserId, state, cmd_usage_pending, kUsagePendingUser},
    {"usage_ack", S, kRunIds, state, cmd_usage_ack, kServedUser},
    // Keys, credentials and accounts
    {"cloud_save_tokens", S, kSaveTokens, no_state, commands::cmd_cloud_save_tokens, kRememberedTokens},
    {"cloud_load_tokens", S, kUserId, no_state, commands::cmd_cloud_load_tokens, kRememberedTokens},
    {"cloud_clear_tokens", S, kUserId, no_state, commands::cmd_cloud_clear_tokens, kRememberedSession},
    {"cloud_remember_last_user", S, kUserId, no_state, commands::cmd_cloud_remember_last_user, kRememberedSession},
    {"cloud_get_last_user", S, kNone, no_state, commands::cmd_cloud_get_last_user, kDeviceWide},
    {"cloud_clear_last_user", S, kNone, no_state, commands::cmd_cloud_clear_last_user, kForgetRemembered},
    {"cloud_save_profile", S, kSaveProfile, no_state, commands::cmd_cloud_save_profile, kRememberedSession},
    {"cloud_load_profile", S, kUserId, no_state, commands::cmd_cloud_load_profile, kRememberedSession},
    {"cloud_clear_profile", S, kUserId, no_state, commands::cmd_cloud_clear_profile, kRememberedSession},
    {"cloud_get_api_url", S, kNone, state, commands::cmd_cloud_get_api_url, kDeviceWide},
    {"cloud_set_api_url", S, kUrl, state, commands::cmd_cloud_set_api_url, kDeviceWide},
    {"cloud_get_known_emails", S, kNone, state, commands::cmd_cloud_get_known_emails, kDeviceWide},
    {"cloud_add_known_email", S, kEmail, state, commands::cmd_cloud_add_known_email, kDeviceWide},
    {"cloud_remove_known_email", S, kEmail, state, commands::cmd_cloud_remove_known_email, kDeviceWide},
    {"client_identity", S, kOptUserId, no_state, commands::cmd_client_identity, kOwnKey},
    {"crypto_get_master_key", S, kOptUserId, no_state, commands::cmd_crypto_get_master_key, kOwnKey},
    {"crypto_provision_master_key", S, kOptUserId, no_state, commands::cmd_crypto_provision_master_key, kOwnKey},
    {"crypto_build_key_backup", S, kBuildKeyBackup, no_state, commands::cmd_crypto_build_key_backup, kOwnKey},
    {"crypto_restore_key_backup", S, kRestoreKeyBackup, no_state, commands::cmd_crypto_restore_key_backup, kOwnKey},
    {"crypto_probe_key_state", S, kOptUserId, no_state, commands::cmd_crypto_probe_key_state, kOwnKey},
    {"hbys_delete_credentials", S, kNone, state, commands::cmd_hbys_delete_credentials, kHbysLoginsUser},
    {"hbys_get_credentials_info", S, kNone, state, commands::cmd_hbys_get_credentials_info, kHbysLoginsUser},
    {"hbys_credentials_for_engine", S, kNone, state, commands::cmd_hbys_credentials_for_engine, kHbysLoginsUser},
    {"hbys_accounts_list", S, kNone, state, commands::cmd_hbys_accounts_list, kHbysLoginsUser},
    {"hbys_accounts_save", S, kAccountsSave, state, commands::cmd_hbys_accounts_save, kHbysLoginsUser},
    {"hbys_accounts_remove", S, kUsername, state, commands::cmd_hbys_accounts_remove, kHbysLoginsUser},
    // User data, packages and run outputs
    {"set_current_user", S, kOptUserId, state, cmd_set_current_user, kDeviceWide},
    {"get_current_user", S, kNone, no_state, cmd_get_current_user, kDeviceWide},
    {"migrate_legacy_data_for_user", S, kUserId, no_state, cmd_migrate_legacy_data_for_user, kNamesServedUser},
    {"patient_list", S, kNone, no_state, cmd_patient_list, kServedUser},
    {"patient_read_meta", S, kId, no_state, cmd_patient_read_meta, kServedUser},
    {"patient_list_visits", S, kId, no_state, cmd_patient_list_visits, kServedUser},
    {"patient_read_visit", S, kIdRunId, no_state, cmd_patient_read_visit, kServedUser},
    {"run_list", S, kNone, no_state, cmd_run_list, kServedUser},
    {"run_read_meta", S, kRunId, no_state, cmd_run_read_meta, kServedUser},
    {"run_read_patient_ids", S, kRunId, no_state, cmd_run_read_patient_ids, kServedUser},
    {"index_read", S, kNone, no_state, cmd_index_read, kServedUser},
    {"run_delete", S, kRunId, no_state, cmd_run_delete, kServedUser},
    {"verification_read", S, kRunId, no_state, cmd_verification_read, kServedUser},
    // storage_open_data_dir waits for the desktop's launcher, like open_path.
    {"storage_open_data_dir", T, kNone, no_state, cmd_storage_open_data_dir, kServedUser},
    {"storage_data_dir_path", S, kNone, no_state, cmd_storage_data_dir_path, kServedUser},
    {"note_read", S, kNoteRead, no_state, cmd_note_read, kNoteReadUser},
    {"note_write", S, kNoteWrite, no_state, cmd_note_write, kNoteWriteUser},
    {"artifact_run_list", T, kNone, no_state, cmd_artifact_run_list, kDeviceWide},
    {"artifact_run_files", T, kDir, no_state, cmd_artifact_run_files, kDeviceWide},
    // artifact_open_path waits for the desktop's launcher, like open_path.
    {"artifact_open_path", T, kPath, no_state, cmd_artifact_open_path, kDeviceWide},
    {"outputs_root_path", S, kNone, no_state, cmd_outputs_root_path, kDeviceWide},
    {"automation_install", S, kSourceDir, no_state, cmd_automation_install, kDeviceWide},
    {"automation_install_hlv", S, kHlvPath, no_state, cmd_automation_install_hlv, kDeviceWide},
    {"automation_delete", S, kAutomationId, no_state, cmd_automation_delete, kDeviceWide},
    {"automation_resume_state", S, kAutomationId, no_state, cmd_automation_resume_state, kServedUser},
    {"automation_resume_clear", S, kResumeClear, no_state, cmd_automation_resume_clear, kServedUser},
    {"dev_lab_list_packages", S, kNone, no_state, cmd_dev_lab_list_packages, kDeviceWide},
    {"dev_lab_list_runs", S, kPackageId, no_state, cmd_dev_lab_list_runs, kDeviceWide},
    {"dev_lab_get_checkpoint", S, kPackageId, no_state, cmd_dev_lab_get_checkpoint, kServedUser},
    {"dev_lab_clear_checkpoint", S, kPackageId, no_state, cmd_dev_lab_clear_checkpoint, kServedUser},
    {"dev_lab_install_package", T, kSourceDir, state, cmd_dev_lab_install_package, kDeviceWide},
    {"dev_lab_remove_package", T, kId, state, cmd_dev_lab_remove_package, kDeviceWide},
    {"marketplace_install", T, kMarketplaceInstall, state, cmd_marketplace_install, kDeviceWide},
    {"marketplace_uninstall", T, kAutomationId, state, cmd_marketplace_uninstall, kDeviceWide},
    {"marketplace_verify", S, kArtifact, no_state, cmd_marketplace_verify, kDeviceWide},
    // Consultation monitoring and alarms
    {"consultation_fetch_now", T, kFetchNow, state, cmd_consultation_fetch_now, kServedUser},
    {"hbys_check_reachable", T, kNone, state, cmd_hbys_check_reachable, kDeviceWide},
    {"consultation_get_all", S, kNone, state, cmd_consultation_get_all, kServedUser},
    {"consultation_mark_read", S, kMarkRead, state, cmd_consultation_mark_read, kServedUser},
    {"consultation_clear", S, kNone, state, cmd_consultation_clear, kServedUser},
    {"consultation_pending_count", S, kNone, state, cmd_consultation_pending_count, kServedUser},
    {"consultation_start_polling", S, kStartPolling, state, cmd_consultation_start_polling, kServedUser},
    // Stopping reads and writes nothing of anybody's (polling runs only for the served user, and a change of user
    // stops it); a page that leaves may stop it at any time.
    {"consultation_stop_polling", S, kNone, state, cmd_consultation_stop_polling, kDeviceWide},
    {"consultation_set_night_duty", S, kEnabled, state, cmd_consultation_set_night_duty, kDeviceWide},
    {"consultation_inject_dummy", S, kInjectDummy, no_state, cmd_consultation_inject_dummy, kDeviceWide},
    {"alarm_get_rules", S, kNone, state, cmd_alarm_get_rules, kServedUser},
    {"alarm_set_rules", S, kAlarmRules, state, cmd_alarm_set_rules, kAlarmRulesUser},
    {"alarm_get_state", S, kNone, state, cmd_alarm_get_state, kServedUser},
    {"alarm_dismiss", S, kRuleId, state, cmd_alarm_dismiss, kServedUser},
    {"alarm_dismiss_all", S, kNone, state, cmd_alarm_dismiss_all, kServedUser},
    {"alarm_snooze", S, kSnooze, state, cmd_alarm_snooze, kServedUser},
    {"alarm_cancel_snooze", S, kRuleId, state, cmd_alarm_cancel_snooze, kServedUser},
    // Report export: the Turkish dictionary (loaded on its first question, which takes a moment) and the reading of
    // letters of every script with the month names of every language; they are nobody's.
    {"dictionary_words", T, kWords, state, cmd_dictionary_words, kDeviceWide},
    {"fold_words", T, kWords, state, cmd_fold_words, kDeviceWide},
    {"calendar_words", T, kNone, state, cmd_calendar_words, kDeviceWide},
};

static_assert(std::size(kCommands) == 111);

// Every command reaches a body, and no two share one (a body copied to the wrong line). The compiler checks it, so
// a table that breaks it never builds; no test repeats it.
constexpr bool every_body_its_own() {
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        if (kCommands[i].body == nullptr) return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (kCommands[j].body == kCommands[i].body) return false;
        }
    }
    return true;
}
static_assert(every_body_its_own(), "a command without a body of its own");

CommandOutcome run_command(const CommandEntry& entry, AppState* state, InvokeCall& call,
                           services::user_data::Served served) {
    AppState* managed = state;
    if (entry.takes_state) {
        auto got = app_state_arg(entry.name, state);
        if (!got) return std::unexpected(json_string_text(got.error()));
        managed = *got;
    }
    auto args = read_args(entry.name, entry.args, call);
    if (!args) return std::unexpected(json_string_text(args.error()));
    // Refused for its user: the body never runs, and what the call carried (passwords, tokens) is wiped here.
    if (auto refused = refuse_for_user(entry.user, *args, served.user_id)) {
        args->wipe_texts();
        if (refused->answers) return std::move(refused->json);
        return std::unexpected(std::move(refused->json));
    }
    CommandContext ctx{entry.name, managed, *args, call, std::move(served.user_id), served.epoch};
    return entry.body(ctx);
}

// One arm: reads, runs and answers. Whatever the body does, the call is answered exactly once; an exception that
// escapes a body becomes an error text instead of a page call left pending.
void run_arm(const CommandEntry& entry, AppState* state, InvokeCall& call, services::user_data::Served served) {
    CommandOutcome result;
    try {
        result = run_command(entry, state, call, std::move(served));
    } catch (const std::exception& e) {
        result = fail_message(fmt::format("Komut beklenmedik bir hatayla sonlandı ({}): {}", entry.name, e.what()));
    } catch (...) {
        result = fail_message(fmt::format("Komut beklenmedik bir hatayla sonlandı ({})", entry.name));
    }
    if (result) {
        call.responder.resolve(std::move(*result));
    } else {
        call.responder.reject(std::move(result.error()));
    }
}

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

const CommandEntry* find_command(std::string_view name) {
    for (const CommandEntry& entry : kCommands) {
        if (entry.name.size() == name.size() && entry.name == name) return &entry;
    }
    return nullptr;
}

std::expected<AppState*, std::string> app_state_arg(std::string_view cmd, AppState* state) {
    if (state) return state;
    return std::unexpected(fmt::format(
        "state not managed for field `state` on command `{}`. You must call `.manage()` before using this command",
        cmd));
}

void invoke_entry(const CommandEntry& entry, std::shared_ptr<AppState> state, InvokeCall call) {
    // Whom the call is for is fixed as it arrives, before a task waits its turn: a change of user that comes in
    // the meantime does not make an earlier user's call the next one's.
    services::user_data::Served served = services::user_data::current_served();
    if (entry.mode == CommandMode::sync) {
        run_arm(entry, state.get(), call, std::move(served));
        return;
    }
    // A task that never runs (the pool is stopping) drops its call, and the responder then answers for it.
    shared_task_pool().spawn(
        [entry, state = std::move(state), call = std::move(call), served = std::move(served)]() mutable {
            run_arm(entry, state.get(), call, std::move(served));
        });
}

bool invoke_handler(std::shared_ptr<AppState> state, InvokeCall&& call) {
    const CommandEntry* entry = find_command(call.cmd);
    if (!entry) return false;
    invoke_entry(*entry, std::move(state), std::move(call));
    return true;
}

void dispatch_call(std::shared_ptr<AppState> state, InvokeCall call) {
    // Every host reads its messages with the depth limit; a host that built a deeper value some other way gets the
    // reader's refusal here, before a command copies or walks the value (both recurse).
    if (json::nests_deeper_than(call.args, json::message_max_depth)) {
        call.responder.reject_message(json::recursion_limit_message);
        return;
    }
    // invoke_handler leaves the call untouched when it declines it, so it is still ours to answer.
    if (invoke_handler(std::move(state), std::move(call))) return;
    call.responder.reject_message(fmt::format("Command {} not found", call.cmd));
}

}  // namespace helvo::commands
