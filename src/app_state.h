#pragma once
// The one managed state of helvo, built by start-up before the first command and handed to every command.
// Each service guards what it holds with its own locks; AppState itself is filled once and then only read.
// Threading: the members are set before the dispatcher serves its first call and never reassigned afterwards, so
// any thread may read them; a member left empty means its service is not part of this build of the program yet.

#include <memory>
#include <vector>

namespace helvo {

namespace services {
class ConfigStore;     // the live configuration behind its one lock
class WordDictionary;  // the Turkish dictionary the export asks
class WordFolding;     // the export's reading of letters of every script (ICU)
}  // namespace services
namespace services::engine {
class SidecarManager;  // engine bridge
}
namespace services::keys {
class CredentialStore;  // shared credential-store handle
}
namespace services::consultation {
class ConsultationService;  // consultation monitor
}
namespace services::alarm {
class AlarmService;  // alarms
}
namespace services::user_data {
class UsageTracker;  // run-report queue
}
namespace services::packages {
struct PublisherKey;  // a trusted package-signing key
}
namespace commands {
struct UpdaterHost;  // what the update commands need of the application
}

struct AppState {
    std::shared_ptr<services::engine::SidecarManager> sidecar;
    std::shared_ptr<services::ConfigStore> config;
    std::shared_ptr<services::keys::CredentialStore> credential_store;
    std::shared_ptr<services::consultation::ConsultationService> consultation;
    std::shared_ptr<services::alarm::AlarmService> alarm;
    std::shared_ptr<services::user_data::UsageTracker> usage;
    std::shared_ptr<services::WordDictionary> dictionary;
    std::shared_ptr<services::WordFolding> folding;
    // The package-signing keys trusted in place of the built-in ones; empty in helvo, set by helvo-bridge alone.
    std::shared_ptr<const std::vector<services::packages::PublisherKey>> publisher_keys;
    // The updater's settings, headers, events and restart; helvo-bridge gives it its own server and key.
    std::shared_ptr<commands::UpdaterHost> updater;
    bool previous_crash = false;
};

}  // namespace helvo
