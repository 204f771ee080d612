#include "startup.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/atomic_file.h"
#include "common/json.h"
#include "common/utf8.h"
#include "commands/updater.h"
#include "app_context.h"
#include "services/engine/launch.h"
#include "platform/known_folders.h"
#include "platform/window_host.h"
#include "services/alarm/alarm.h"
#include "services/consultation/watchdog.h"
#include "services/config.h"
#include "services/consultation/consultation.h"
#include "services/user_data/data_dir.h"
#include "services/keys/master_key.h"
#include "services/keys/keyring.h"
#include "services/diagnostics/log.h"
#include "services/user_data/output_roots.h"
#include "services/packages/package_dirs.h"
#include "services/packages/packages.h"
#include "services/engine/bridge.h"
#include "services/user_data/storage.h"
#include "services/user_data/usage.h"
#include "services/word_dictionary.h"
#include "services/word_folding.h"
#include "task_pool.h"
#include "window_icon.h"

namespace helvo {

namespace fs = std::filesystem;
namespace log = services::diagnostics;
namespace keys = services::keys;
namespace user_data = services::user_data;

namespace {

std::int64_t system_now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The part after the name's last dot, when that dot is not the first character.
std::string_view extension_of(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

}  // namespace

fs::path running_marker_path() { return log::log_dir() / ".running"; }

bool take_crash_marker() {
    const fs::path marker = running_marker_path();
    std::error_code ec;
    const bool previous_crash = fs::exists(fs::symlink_status(marker, ec));
    std::ofstream(marker, std::ios::binary | std::ios::trunc);  // a marker that cannot be written is not fatal
    return previous_crash;
}

void remove_crash_marker() {
    std::error_code ec;
    fs::remove(running_marker_path(), ec);
}

void remove_legacy_hbys_accounts(const fs::path& config_file, keys::CredentialStore& store) {
    auto text = user_data::read_file_bytes(config_file);
    if (!text) return;
    // Member order is kept, so the rewritten file differs from the old one only by the removed members.
    auto document = json::parse_ordered(*text);
    if (!document || !document->is_object()) return;
    auto hbys = document->find("hbys");
    if (hbys == document->end() || !hbys->is_object()) return;

    if (auto accounts = hbys->find("accounts"); accounts != hbys->end() && accounts->is_array()) {
        for (const auto& account : *accounts) {
            if (!account.is_object()) continue;
            auto id = account.find("id");
            if (id == account.end() || !id->is_string()) continue;
            (void)store.delete_secret(legacy_hbys_service, id->get_ref<const std::string&>());
        }
    }
    const auto removed = hbys->erase("accounts") + hbys->erase("activeAccountId");
    if (removed == 0) return;
    (void)write_file_atomic(config_file, services::write_pretty_json(*document));
}

void remove_legacy_credential_files(const fs::path& credentials_dir) {
    std::error_code ec;
    fs::directory_iterator it(credentials_dir, ec);
    if (ec) return;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return;
        const std::string name = it->path().filename().string();
        if (!utf8::is_valid(name)) continue;
        if (extension_of(name) != "enc" || name.starts_with(".canary-")) continue;
        // Only plain files: a folder or a link that happens to carry the name is not one of ours to delete.
        std::error_code status_error;
        if (!fs::is_regular_file(it->symlink_status(status_error))) continue;
        std::error_code remove_error;
        fs::remove(it->path(), remove_error);
    }
}

void move_email_password(services::ConfigStore& config, keys::CredentialStore& store) {
    // Start-up runs alone, so the snapshot cannot go stale between the check and the change below.
    const services::EmailConfig email = config.snapshot().email;
    if (email.password.empty() || email.username.empty()) return;
    if (auto stored = store.set_secret(email_password_service, email.username, email.password); !stored) {
        log::error(migration_log_target, "[migration] email password keychain'e taşınamadı: {}",
                   stored.error().display());
        return;
    }
    (void)config.modify_and_save([](services::HelvoConfig& live) { live.email.password.clear(); });
    log::info(migration_log_target, "[migration] email SMTP password keychain'e taşındı: {}", email.username);
}

std::optional<StartupStop> check_default_key() {
    keys::ensure_credentials_dir();
    const fs::path canary = keys::canary_path(std::nullopt);
    std::error_code ec;
    keys::CryptoResult<void> checked;
    if (!fs::exists(fs::symlink_status(canary, ec))) {
        auto key = keys::load_master_key(std::nullopt);
        if (!key) {
            checked = std::unexpected(std::move(key.error()));
        } else {
            checked = keys::write_canary(canary, key->view());
        }
    } else if (auto verified = keys::verify_canary(std::nullopt); !verified) {
        checked = std::unexpected(std::move(verified.error()));
    }

    if (checked) {
        log::info(startup_log_target, "[crypto] canary OK (default user)");
        return std::nullopt;
    }
    if (checked.error().kind == keys::CryptoErrorKind::CanaryMismatch) {
        log::warn(startup_log_target, "{}", key_mismatch_warning);
        return StartupStop{std::string(key_mismatch_fatal_text)};
    }
    log::warn(startup_log_target, "[crypto] canary check err (devam): {}", checked.error().display());
    return std::nullopt;
}

std::vector<AtomicWritePlace> atomic_write_places() {
    std::vector<AtomicWritePlace> places = {
        // the configuration, the installation secret, the run-report queue
        {platform::helvo_roaming_dir(), 0, 0},
        // the key files and their check files, the cloud profiles and the last user
        {keys::credentials_dir(), 0, 0},
        // the log and the crash marker (none written whole, but the program's own folder all the same)
        {log::log_dir(), 0, 0},
        // nobody's files (the plan of the earlier device-wide HBYS records); after a crash the whole tree: every
        // user's folder, the notes in the patient folders of both, and what a migration of earlier data copied, at
        // any depth
        {user_data::data_root(), 0, every_level},
        // each user's own files: alarm rules, HBYS accounts and their password index, cloud tokens, the migration
        // marker (after a crash, the data root's walk takes them)
        {user_data::data_root() / "users", 1, std::nullopt},
    };
    // each automation's state folder: the record of whose each resume point is, and the resume points set aside
    // for each user (a few small folders)
    if (auto root = services::packages::state_root()) places.push_back({*root, every_level, every_level});
    // each run folder: the note of a run stopped because its user left (what lies below a run folder is the
    // engine's output)
    for (const user_data::RunOutputRoot& root : user_data::output_roots())
        places.push_back({root.path, std::nullopt, 2});
    return places;
}

std::size_t remove_stale_temporaries(const StaleTempOptions& options) {
    std::size_t removed = 0;
    // The places are looked through further only after a run that did not end in order: only such a run leaves a
    // temporary (an orderly end lets the writes under way finish first), and it always leaves the crash marker too.
    std::error_code marker_error;
    const bool after_crash = fs::exists(fs::symlink_status(running_marker_path(), marker_error));
    for (const AtomicWritePlace& place : atomic_write_places()) {
        const std::optional<std::size_t> levels = after_crash ? place.after_crash : place.every_start;
        if (levels) removed += remove_stale_atomic_temps_below(place.root, *levels, options);
    }
    // Folders of package installs: the unpacked package files, and the staged and replaced packages in both stores.
    std::vector<fs::path> install_folders = {platform::temp_dir()};
    if (auto store = services::packages::automations_root()) install_folders.push_back(*store);
    if (auto store = user_data::dev_automations_dir()) install_folders.push_back(*store);
    for (const fs::path& folder : install_folders)
        removed += services::packages::remove_stale_package_temps(folder, options);
    removed += services::updater::remove_stale_downloads(commands::update_staging_dir(), options);
    return removed;
}

void remove_crash_marker_after_writes() {
    if (end_atomic_writes(std::chrono::seconds(2))) remove_crash_marker();
}

std::expected<StartedApp, StartupStop> start_services(const StartupSeams& seams) {
    const auto now_seconds = seams.now_seconds ? seams.now_seconds : system_now_seconds;

    // Before anything is written: a temporary left by a killed save is never read again, and one of a key holds
    // raw key bytes.
    const std::size_t stale_temporaries = remove_stale_temporaries();

    // The logger needs no installing: the facade writes from the first record on.
    const bool previous_crash = take_crash_marker();
    log::info(startup_log_target, "helvo startup — version={} previous_crash={}", services::helvo_app_version,
              previous_crash ? "true" : "false");
    log::info(startup_log_target, "[startup] yarım kalmış geçici dosyalar silindi: {}", stale_temporaries);

    auto sidecar = services::engine::SidecarManager::create();

    auto config = std::make_shared<services::ConfigStore>(services::load_config_file(services::config_file_path()),
                                                          services::config_file_path(), now_seconds);

    auto credential_store = seams.install_credential_store ? seams.install_credential_store() : keys::init_keyring();

    remove_legacy_hbys_accounts(config->file(), *credential_store);
    remove_legacy_credential_files(keys::credentials_dir());
    move_email_password(*config, *credential_store);

    if (auto stop = check_default_key()) return std::unexpected(std::move(*stop));

    auto consultation = std::make_shared<services::consultation::ConsultationService>();
    auto alarm = std::make_shared<services::alarm::AlarmService>(consultation, services::alarm::load_alarm_rules());

    auto secret = keys::load_install_secret();
    if (!secret) return std::unexpected(StartupStop{secret.error().message});
    // The run-report tracker announces new reports on the page's event path, so that path exists from here on.
    auto events = std::make_shared<EventEmitter>();
    consultation->set_events(events);
    // A poll that finds the HBYS session lost starts a silent re-login; a good poll clears its state.
    services::consultation::install_watchdog({.store = consultation,
                                              .credentials = credential_store,
                                              .events = events,
                                              .attach = services::consultation::attach_over(sidecar),
                                              .tell = services::consultation::tell_over(sidecar),
                                              .mute = services::consultation::mute_over(sidecar),
                                              .current_user = user_data::current_user_id});
    auto usage = user_data::load_usage_tracker(*secret, events, now_seconds);

    StartedApp app;
    app.state = std::make_shared<AppState>();
    app.state->sidecar = std::move(sidecar);
    app.state->config = std::move(config);
    app.state->credential_store = std::move(credential_store);
    app.state->consultation = std::move(consultation);
    app.state->alarm = std::move(alarm);
    app.state->usage = std::move(usage);
    // loaded on its first question, off the window's thread
    app.state->dictionary = std::make_shared<services::WordDictionary>(services::WordDictionary::debian_turkish());
    app.state->folding = std::make_shared<services::WordFolding>();
    app.state->previous_crash = previous_crash;
    app.events = std::move(events);
    app.install_secret = *secret;
    app.updater_install_id = keys::install_id_for(*secret, "updater");
    return app;
}

void setup_app(const StartedApp& app, const SetupHookOptions& options) {
    if (options.windows && options.windows->has_window("main")) {
        if (auto icon = platform::decode_png_rgba(window_icon_png()); !icon) {
            log::warn(startup_log_target, "[helvo] icon decode failed: {}", icon.error());
        } else if (auto set = options.windows->set_window_icon("main", *icon); !set) {
            log::warn(startup_log_target, "[helvo] window.set_icon failed: {}", set.error());
        }
    }

    auto spawn = options.spawn;
    if (!spawn) {
        spawn = [](std::string_view, std::move_only_function<void()> task) {
            shared_task_pool().spawn(std::move(task));
        };
    }
    // Neither task is waited for or kept: both run until they end by themselves or the process ends.
    spawn("alarm_ticker",
          [alarm = app.state->alarm, events = app.events] { services::alarm::alarm_ticker(alarm, events); });
    // The tracker is captured on its own (not the whole state): the engine bridge keeps the host, and the state
    // holds the bridge.
    services::engine::SidecarHost host{
        app.events, [usage = app.state->usage]() -> std::shared_ptr<services::engine::RunReportHook> { return usage; },
        options.resource_dir};
    spawn("launch_engine", [host, sidecar = app.state->sidecar] { services::engine::launch_engine(host, sidecar); });
}

std::expected<UpdaterBuilder, std::string> add_install_id_header(UpdaterBuilder builder, std::string_view id) {
    // A header value may hold visible characters, blanks and tabs, but never a line break or NUL, and no blank at
    // either end.
    const auto bad = [](unsigned char c) { return c == 0x7f || (c < 0x20 && c != '\t'); };
    if (std::any_of(id.begin(), id.end(), bad) ||
        (!id.empty() && (id.front() == ' ' || id.front() == '\t' || id.back() == ' ' || id.back() == '\t'))) {
        return std::unexpected(fmt::format("failed to parse header value: {}", id));
    }
    builder.headers.emplace_back(std::string(install_id_header), std::string(id));
    return builder;
}

UpdaterBuilder updater_with_install_id(std::string_view install_id) {
    auto with_header = add_install_id_header({}, install_id);
    if (with_header) return std::move(*with_header);
    log::warn(updater_log_target, "[updater] kurulum kimliği başlığı eklenemedi: {}", with_header.error());
    return {};
}

std::shared_ptr<commands::UpdaterHost> make_updater_host(const StartedApp& app, std::string endpoint,
                                                         std::string public_key) {
    auto host = std::make_shared<commands::UpdaterHost>();
    host->endpoint = std::move(endpoint);
    host->public_key = std::move(public_key);
    host->current_version = std::string(services::helvo_app_version);
    host->headers = app.updater.headers;
    host->staging_dir = commands::update_staging_dir();
    host->events = app.events;
    host->cleanup_before_exit = [sidecar = app.state->sidecar] {
        if (sidecar) sidecar->shutdown();
    };
    return host;
}

std::optional<StartupStop> run_on_large_stack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        return StartupStop{"unable to create thread with 8MiB stack"};
    }
    struct Job {
        const std::function<void()>* work;
    } job{&work};
    pthread_t thread;
    const bool created = ::pthread_attr_setstacksize(&attributes, context_thread_stack_bytes) == 0 &&
                         ::pthread_create(
                             &thread, &attributes,
                             [](void* arg) -> void* {
                                 try {
                                     (*static_cast<Job*>(arg)->work)();
                                 } catch (...) {
                                     std::fputs("generated application context panicked during creation\n", stderr);
                                     std::fflush(stderr);
                                     std::_Exit(context_panic_status);
                                 }
                                 return nullptr;
                             },
                             &job) == 0;
    ::pthread_attr_destroy(&attributes);
    if (!created) return StartupStop{"unable to create thread with 8MiB stack"};
    ::pthread_join(thread, nullptr);
    return std::nullopt;
}

int run_app(const std::function<std::expected<int, StartupStop>(StartedApp&)>& open_window, const StartupSeams& seams) {
    auto app = start_services(seams);
    const auto stop = [](const StartupStop& why) {
        std::fprintf(stderr, "%s\n", why.message.c_str());
        std::fflush(stderr);
        return why.exit_status;
    };
    if (!app) return stop(app.error());
    app->updater = updater_with_install_id(app->updater_install_id);
    app->state->updater = make_updater_host(*app, std::string(update_endpoint), std::string(update_public_key));
    auto status = open_window(*app);
    // A window application that could not be built is a refused start: the marker stays for the next start.
    if (!status) return stop(status.error());
    remove_crash_marker_after_writes();
    return *status;
}

}  // namespace helvo
