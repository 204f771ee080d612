#pragma once
// The test's end of the stand-in engine's control connection. The test listens on a Unix socket of its own and names
// it to the engine in HELVO_STANDIN_CONTROL (environment()); every stand-in process that starts connects to it before
// it announces itself (one started again after a restart connects anew), and requests go to the newest connection:
// "standin.configure", "standin.emit", "standin.requests", "standin.info", "standin.releasePrompts",
// "standin.dropSession", "standin.exit". The program under test never carries them.
//
// Threading: request, wait_connected and wait_closed may be called from any thread; one thread accepts connections
// and one per connection files the answers, all joined by the destructor.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace helvo::testing {

class StandinControl {
public:
    struct Answer {
        bool ok = false;
        nlohmann::json value;  // the result, or the error ({code, message}; "closed" when the stand-in ended first)
    };

    StandinControl() {
        std::string dir = (std::filesystem::temp_directory_path() / "helvo-standin-XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr) return;
        dir_ = dir;
        path_ = dir + "/denetim";
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, sizeof(address.sun_path) - 1);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 8) != 0) {
            return;
        }
        acceptor_ = std::thread([this] { accept_connections(); });
    }

    ~StandinControl() {
        if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
        if (acceptor_.joinable()) acceptor_.join();
        if (listener_ >= 0) ::close(listener_);
        std::vector<std::shared_ptr<Connection>> connections;
        {
            std::lock_guard lock(mutex_);
            connections = connections_;
        }
        for (auto& c : connections) ::shutdown(c->fd, SHUT_RDWR);
        for (auto& c : connections) {
            if (c->reader.joinable()) c->reader.join();
            ::close(c->fd);
        }
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }

    StandinControl(const StandinControl&) = delete;
    StandinControl& operator=(const StandinControl&) = delete;

    const std::string& path() const { return path_; }
    // The variable that names the socket to the stand-in.
    std::pair<std::string, std::string> environment() const { return {"HELVO_STANDIN_CONTROL", path_}; }

    // Waits until `count` stand-ins have connected in all.
    bool wait_connected(std::size_t count = 1, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return connections_.size() >= count; });
    }

    // Sends one request to the newest stand-in and waits for its answer.
    Answer request(const std::string& type, const nlohmann::json& payload = nullptr,
                   std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, limit, [&] { return !connections_.empty(); })) {
            return {false, "no stand-in connected"};
        }
        const std::shared_ptr<Connection> connection = connections_.back();
        const std::string id = "t" + std::to_string(++next_id_);
        nlohmann::json line = {{"id", id}, {"type", type}};
        if (!payload.is_null()) line["payload"] = payload;
        const std::string text = line.dump() + "\n";
        for (std::size_t sent = 0; sent < text.size();) {
            const ssize_t n = ::send(connection->fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return {false, "closed"};
            sent += static_cast<std::size_t>(n);
        }
        changed_.wait_for(lock, limit, [&] { return connection->answers.contains(id) || connection->closed; });
        const auto found = connection->answers.find(id);
        if (found == connection->answers.end()) return {false, connection->closed ? "closed" : "no answer"};
        const nlohmann::json& answer = found->second;
        return {answer.value("type", "") == "result", answer.value("payload", nlohmann::json())};
    }

    // Waits until the newest stand-in's connection closes (the stand-in ended).
    bool wait_closed(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return !connections_.empty() && connections_.back()->closed; });
    }

private:
    struct Connection {
        int fd = -1;
        std::thread reader;
        std::map<std::string, nlohmann::json> answers;
        bool closed = false;
    };

    void accept_connections() {
        for (;;) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            auto connection = std::make_shared<Connection>();
            connection->fd = fd;
            std::lock_guard lock(mutex_);
            connection->reader = std::thread([this, connection] { read_answers(*connection); });
            connections_.push_back(connection);
            changed_.notify_all();
        }
    }

    void read_answers(Connection& connection) {
        std::string buffered;
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(connection.fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            buffered.append(chunk, static_cast<std::size_t>(n));
            for (std::size_t newline; (newline = buffered.find('\n')) != std::string::npos;) {
                auto answer = nlohmann::json::parse(buffered.substr(0, newline), nullptr, false);
                buffered.erase(0, newline + 1);
                if (!answer.is_object() || !answer.contains("id") || !answer["id"].is_string()) continue;
                const std::string id = answer["id"];
                std::lock_guard lock(mutex_);
                connection.answers[id] = std::move(answer);
                changed_.notify_all();
            }
        }
        std::lock_guard lock(mutex_);
        connection.closed = true;
        changed_.notify_all();
    }

    std::string dir_;
    std::string path_;
    int listener_ = -1;
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<Connection>> connections_;
    int next_id_ = 0;
};

}  // namespace helvo::testing
