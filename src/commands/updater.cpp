#include "commands/updater.h"

#include <atomic>
#include <system_error>

#include <nlohmann/json.hpp>

#include "commands/engine.h"
#include "common/json.h"
#include "services/keys/install_id.h"
#include "services/diagnostics/log.h"
#include "services/engine/bridge.h"
#include "services/updater/updater.h"

namespace helvo::commands {

namespace fs = std::filesystem;
namespace upd = services::updater;
namespace log = services::diagnostics;

namespace {

constexpr std::string_view log_target = upd::log_target;
constexpr std::string_view install_id_target = "helvo_lib::services::install_id";

void log_error_chain(std::string_view headline, const upd::UpdaterError& error) {
    log::error(log_target, "[helvo] updater: {} — {}", headline, error.display);
    log::error(log_target, "[helvo] updater:   detay: {}", error.debug());
    for (const std::string& cause : error.causes) log::error(log_target, "[helvo] updater:   caused by: {}", cause);
}

// Any error reading the marker's metadata counts as absent.
bool first_check_marker_present() {
    std::error_code ec;
    return fs::exists(fs::symlink_status(services::keys::updater_first_check_path(), ec));
}

void remove_first_check_marker() {
    std::error_code ec;
    fs::remove(services::keys::updater_first_check_path(), ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        log::warn(install_id_target, "[install-id] ilk kontrol işareti silinemedi: {}", ec.message());
    }
}

// What the page shows for a check that failed. The updater's own text, its debug form and its causes go to the log;
// the user is told in a sentence what to do. A failed check is an error to the page, never "up to date".
std::string check_failure_text(const upd::UpdaterError& error) {
    switch (error.kind) {
        case upd::ErrorKind::network:
            return "Güncelleme sunucusuna ulaşılamadı. İnternet bağlantınızı denetleyip yeniden deneyin.";
        case upd::ErrorKind::status: return "Güncelleme sunucusu şu an yanıt veremiyor. Biraz sonra yeniden deneyin.";
        case upd::ErrorKind::manifest: return "Güncelleme sunucusunun yanıtı okunamadı. Biraz sonra yeniden deneyin.";
        case upd::ErrorKind::signature: return "Sunulan sürümün imzası o sürüme ait değil; bu güncelleme kurulmayacak.";
        default: return "Güncelleme denetlenemedi. Biraz sonra yeniden deneyin.";
    }
}

nlohmann::ordered_json update_info(const upd::Release& release) {
    nlohmann::ordered_json info = nlohmann::ordered_json::object();
    info["version"] = release.version;
    info["body"] = release.notes ? nlohmann::ordered_json(*release.notes) : nlohmann::ordered_json();
    return info;
}

}  // namespace

fs::path update_staging_dir() { return services::keys::install_dir() / "updates"; }

upd::UpdaterConfig updater_config(const UpdaterHost& host) {
    upd::UpdaterConfig config;
    config.endpoint = host.endpoint;
    config.public_key = host.public_key;
    config.current_version = host.current_version;
    config.headers = host.headers;
    config.staging_dir = host.staging_dir;
    config.before_install = host.cleanup_before_exit;
    return config;
}

void notify_engine(AppState* state, std::string_view type) {
    if (!state || !state->sidecar) return;
    auto reply =
        services::engine::engine_request(*state->sidecar, type, std::nullopt, services::engine::short_request_timeout);
    if (reply) {
        const std::string payload = *reply ? json::write_compact_lossy(**reply) : std::string("null");
        log::info(log_target, "[helvo] updater: {} → {}", type, payload);
    } else {
        log::warn(log_target, "[helvo] updater: {} başarısız (güncelleme sürüyor): {}", type, reply.error().text());
    }
}

CommandOutcome cmd_check_for_update(CommandContext& ctx) {
    if (!ctx.state->updater) return service_missing(ctx);
    const UpdaterHost& host = *ctx.state->updater;
    log::info(log_target, "[helvo] updater: check başlıyor (current={})", host.current_version);
    // On a first start this creates the marker before it is looked at.
    (void)services::keys::load_install_secret();
    const bool marker = first_check_marker_present();

    upd::UpdaterConfig config = updater_config(host);
    if (marker) {
        if (auto added = upd::add_header(config, std::string(first_check_header), "1"); !added) {
            log::warn(log_target, "[helvo] updater: ilk kontrol başlığı eklenemedi: {}", added.error().display);
            config = updater_config(host);
        }
    }
    auto updater = upd::build_updater(std::move(config));
    if (!updater) {
        log::error(log_target, "[helvo] updater: builder hata — {}", updater.error().display);
        return fail_message(updater.error().display);
    }

    auto checked = updater->check();
    if (checked && marker) remove_first_check_marker();
    if (!checked) {
        log_error_chain("check başarısız", checked.error());
        return fail_message(check_failure_text(checked.error()));
    }
    if (!*checked) {
        log::info(log_target, "[helvo] updater: güncel sürüm");
        return answer_null();
    }
    log::info(log_target, "[helvo] updater: yeni sürüm bulundu — {} → {}", host.current_version, (*checked)->version);
    return answer_json(update_info(**checked));
}

CommandOutcome cmd_install_update(CommandContext& ctx) {
    if (!ctx.state->updater) return service_missing(ctx);
    const UpdaterHost& host = *ctx.state->updater;
    auto updater = upd::build_updater(updater_config(host));
    if (!updater) return fail_message(updater.error().display);
    auto checked = updater->check();
    if (!checked) return fail_message(checked.error().display);
    if (!*checked) return answer_null();
    const upd::Release release = std::move(**checked);

    notify_engine(ctx.state, "desktop.prepareUpdate");

    std::atomic<std::uint64_t> downloaded{0};
    auto installed = updater->download_and_install(
        release,
        [&](std::size_t length, std::optional<std::uint64_t> total) {
            const std::uint64_t now = downloaded.fetch_add(length) + length;
            if (!host.events) return;
            nlohmann::ordered_json progress = nlohmann::ordered_json::object();
            progress["downloaded"] = now;
            progress["total"] = total ? nlohmann::ordered_json(*total) : nlohmann::ordered_json();
            (void)host.events->emit(updater_progress_event, progress);
        },
        [] { log::info(log_target, "[helvo] updater: indirme tamamlandı, kurulum başlıyor"); });

    if (installed) {
        log::info(log_target, "[helvo] updater: {} hazırlandı", installed->filename().string());
        if (host.restart) host.restart();
        // A host without a restart leaves the new version for the next start.
        return answer_null();
    }
    log_error_chain("install_update başarısız", installed.error());
    notify_engine(ctx.state, "desktop.updateAborted");
    return fail_message(installed.error().display);
}

}  // namespace helvo::commands
