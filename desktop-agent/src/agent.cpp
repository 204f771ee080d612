#include "agent.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "backend/fake/effects.h"
#include "backend/fake/fake_backend.h"
#include "backend/fake/fixture_reader.h"
#include "backend/platform_backend.h"
#include "requests/dispatch.h"
#include "hotkey.h"
#include "core/logging.h"
#include "platform/process.h"

namespace helvo::agent {

namespace {

constexpr const char* agent_target = "helvo_desktop_agent::agent";

bool is_drive_request(std::string_view type) {
    return type == "drive.step" || type == "drive.goHome" || type == "drive.readChannel";
}

// Positions are in physical pixels only when the process is per-monitor DPI aware.
void make_dpi_aware() {
    if (!platform::make_dpi_aware()) {
        log_warn(agent_target, "DPI farkındalığı ayarlanamadı; ölçeklemeli ekranda konumlar kayabilir");
    }
}

void stop_held_observation(Agent& agent) {
    if (agent.observation) (void)stop_observation(std::move(agent.observation));
}

}  // namespace

std::expected<LaunchOptions, std::string> parse_command_line(const std::vector<std::string>& args) {
    LaunchOptions options;
    std::vector<std::string> rest;
    for (const std::string& arg : args) {
        if (arg == "--allow-clipboard") {
            options.allow_clipboard = true;
        } else if (arg == "--allow-input") {
            options.allow_input = true;
        } else {
            rest.push_back(arg);
        }
    }
    if (rest.empty()) return options;
    if (rest.size() == 2 && rest[0] == "--fake") {
        options.fixture = rest[1];
        return options;
    }
    return std::unexpected(std::string(usage_message));
}

Agent::~Agent() {
    stop_held_observation(*this);
    awake.reset();
}

std::unique_ptr<Agent> make_agent(std::shared_ptr<BackendFactory> factory, const LaunchOptions& options,
                                  KeepAwakeTiming timing) {
    auto agent = std::make_unique<Agent>();
    agent->platform = factory->describe_platform();
    agent->events = factory->event_source();
    agent->awake = std::make_unique<AwakeHandle>(factory->keep_awake(), std::move(timing));
    agent->drive = std::make_shared<DriveControl>();
    agent->awake->set_stop_probe([drive = agent->drive] { return drive->stopped.load(); });
    agent->worker = std::make_shared<Worker>(std::move(factory));
    agent->allow_clipboard = options.allow_clipboard;
    agent->allow_input = options.allow_input;
    return agent;
}

AgentMessage ready_message(const Agent& agent) {
    return event_message(
        "agent.ready", {{"version", agent_version}, {"protocol", protocol_version}, {"platform", agent.platform.name}});
}

AgentMessage send_panic_error() {
    return error_message(
        std::nullopt, AgentError::make(ErrorCode::Panic,
                                       "Masaüstü bileşeni beklenmedik biçimde durdu. Helvo onu yeniden başlatabilir."));
}

int run_request_loop(Agent& agent, RequestInput& input, const MessageWriter& writer) {
    for (;;) {
        std::optional<InputLine> item = input.next();
        if (!item) {
            log_info(agent_target, "stdin kapandı, ajan çıkıyor");
            stop_held_observation(agent);
            return exit_ok;
        }

        bool shutdown = false;
        std::optional<AgentMessage> reply;
        auto& request = item->request;
        if (!request) {
            reply = error_message(request.error().id, request.error().error);
        } else if (request->type == "shutdown") {
            stop_held_observation(agent);
            agent.awake->set_observing(false);
            agent.awake->clear_awake_deadline();
            reply = result_message_text(request->id, "{}");
            shutdown = true;
        } else {
            // While a request that may wait runs, the standby reader watches the input for a drive.stop.
            if (!answers_at_once(request->type)) input.hand_over();
            const bool drive_request = is_drive_request(request->type);
            if (drive_request) agent.awake->begin_drive_request();
            auto result = dispatch_reply(agent, *request);
            if (drive_request) agent.awake->end_drive_request();
            if (request->type == "drive.stop") agent.awake->clear_awake_deadline();
            agent.awake->set_observing(agent.observation && agent.observation->live());
            if (result) {
                reply = result->text.empty() ? result_message(request->id, std::move(result->value))
                                             : result_message_text(request->id, std::move(result->text));
            } else {
                log_warn(agent_target, "{} başarısız: {}", request->type, error_code_str(result.error().code));
                reply = error_message(request->id, result.error());
            }
        }

        if (!write_message(writer, std::move(*reply))) {
            log_info(agent_target, "stdout kapandı, ajan çıkıyor");
            return exit_ok;
        }
        if (shutdown) {
            log_info(agent_target, "shutdown istendi");
            return exit_ok;
        }
        if (agent.worker->abandoned() >= recycle_threshold) {
            log_warn(agent_target, "çok sayıda asılı iş parçacığı bırakıldı, ajan yeniden başlatılmak üzere çıkıyor");
            stop_held_observation(agent);
            (void)write_message(
                writer, event_message("agent.recycle", {{"abandoned", recycle_threshold}, {"code", "INTERNAL"}}));
            return exit_recycle;
        }
    }
}

int agent_main(const std::vector<std::string>& args, AgentIo io) {
    set_thread_name("main");
    init_logging(log_level_from_env(io.log_env));
    make_dpi_aware();

    auto options = parse_command_line(args);
    if (!options) {
        log_error(agent_target, "{}", options.error());
        return exit_usage;
    }
    std::shared_ptr<BackendFactory> factory;
    if (options->fixture) {
        // The fixture is read before any thread starts; its errors end the agent like a usage error.
        auto fixture = fake::load_fixture(*options->fixture);
        if (!fixture) {
            log_error(agent_target, "{}", fixture.error());
            return exit_usage;
        }
        auto world = fake::make_shared_fake_world(std::move(*fixture));
        if (!fake::start_effect_scheduler(world)) {
            try {
                panic("sahte arka uç: efekt zamanlayıcısı başlatılamadı");
            } catch (...) {
                log_panic(std::current_exception());
            }
            return exit_start_panic;
        }
        factory = std::make_shared<fake::FakeBackendFactory>(std::move(world));
    } else {
        factory = make_platform_backend_factory();
    }

    MessageWriter writer(std::move(io.output));
    std::unique_ptr<Agent> agent;
    const int code = run_guarded(writer, [&] {
        agent = make_agent(factory, *options);
        log_info(agent_target, "başladı, platform {}, pano {}, gerçek girdi {}", agent->platform.name,
                 options->allow_clipboard, options->allow_input);
        agent->writer = writer;
        if (!write_message(writer, ready_message(*agent))) {
            agent.reset();
            return exit_ok;
        }
        start_hotkey_thread(agent->drive, writer);

        // The loop reads standard input itself; the standby thread "stdin" reads while a request may wait.
        auto input = std::make_shared<RequestInput>(std::move(io.input), agent->drive);
        if (!start_standby_reader(input)) {
            log_error(agent_target, "stdin okuyucusu başlatılamadı, ajan çıkıyor");
            agent.reset();
            return exit_ok;
        }
        const int loop_code = run_request_loop(*agent, *input, writer);
        input->close();
        input.reset();
        agent.reset();
        return loop_code;
    });
    // After a panic the process ends at once; the agent's threads (and a hung pump) are not awaited.
    if (code == exit_panic) (void)agent.release();
    return code;
}

int run_guarded(const MessageWriter& writer, const std::function<int()>& body) {
    try {
        return body();
    } catch (...) {
        log_panic(std::current_exception());
        (void)write_message(writer, send_panic_error());
        return exit_panic;
    }
}

}  // namespace helvo::agent
