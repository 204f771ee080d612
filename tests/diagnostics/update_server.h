#pragma once
// A loopback update server for the updater's tests, in-process and through helvo-bridge.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../http_client/loopback_server.h"

namespace helvo::testing {

// A loopback update server: its manifest and package change per test step; every request's headers are kept.
class UpdateServer {
public:
    // One request of the manifest.
    struct Check {
        std::string target, current, accept;
        bool first_check = false;
        std::string first_check_value, install_id;
    };

    UpdateServer() {
        server_.server().Get("/latest", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            checks_.push_back({req.get_param_value("target"), req.get_param_value("current"),
                               req.get_header_value("Accept"), req.has_header("X-Helvo-First-Check"),
                               req.get_header_value("X-Helvo-First-Check"),
                               req.get_header_value("X-Helvo-Install-Id")});
            res.status = manifest_status_;
            if (manifest_status_ != 204) res.set_content(manifest_, "application/json");
        });
        server_.server().Get("/package", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            accepts_.push_back(req.get_header_value("Accept"));
            const std::string body = package_;
            const std::size_t cut = cut_at_;
            if (chunked_) {
                const auto pace = pace_;
                res.set_chunked_content_provider(
                    "application/octet-stream", [body, pace](std::size_t offset, httplib::DataSink& sink) {
                        if (offset < body.size()) {
                            std::this_thread::sleep_for(pace);
                            sink.write(body.data() + offset, std::min<std::size_t>(1000, body.size() - offset));
                        } else {
                            sink.done();
                        }
                        return true;
                    });
                return;
            }
            const std::size_t stall = stall_at_;
            res.set_content_provider(
                body.size(), "application/octet-stream",
                [this, body, cut, stall](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (offset >= cut) return false;  // the connection drops
                    if (offset >= stall) {
                        // The connection stays open and silent until the server ends.
                        std::unique_lock hold(stall_mutex_);
                        stall_released_.wait(hold, [this] { return ending_; });
                        return false;
                    }
                    sink.write(body.data() + offset, std::min<std::size_t>({length, 1000, stall - offset}));
                    return true;
                });
        });
        server_.start();
    }

    ~UpdateServer() {
        {
            std::lock_guard lock(stall_mutex_);
            ending_ = true;
        }
        stall_released_.notify_all();
    }

    std::string endpoint() const {
        return server_.url("/latest?target={{target}}-{{arch}}&current={{current_version}}");
    }
    std::string package_url() const { return server_.url("/package"); }

    void offer(const std::string& version, const std::string& signature, const std::string& platform = "linux-x86_64") {
        std::lock_guard lock(mutex_);
        manifest_status_ = 200;
        manifest_ = nlohmann::json{{"version", version},
                                   {"notes", "Yenilikler"},
                                   {"pub_date", "2026-12-01T00:00:00Z"},
                                   {"platforms", {{platform, {{"url", package_url()}, {"signature", signature}}}}}}
                        .dump();
    }
    void answer(int status, const std::string& body = "") {
        std::lock_guard lock(mutex_);
        manifest_status_ = status;
        manifest_ = body;
    }
    // `cut_at`: the connection drops there; `stall_at`: it stays open there and sends nothing more.
    void serve(const std::string& package, bool chunked = false, std::size_t cut_at = std::string::npos,
               std::size_t stall_at = std::string::npos) {
        std::lock_guard lock(mutex_);
        package_ = package;
        chunked_ = chunked;
        cut_at_ = cut_at;
        stall_at_ = stall_at;
    }
    // The chunked answer waits this long before each of its 1000-byte pieces.
    void pace(std::chrono::milliseconds gap) {
        std::lock_guard lock(mutex_);
        pace_ = gap;
    }
    std::vector<Check> checks() {
        std::lock_guard lock(mutex_);
        return checks_;
    }
    std::vector<std::string> package_accepts() {
        std::lock_guard lock(mutex_);
        return accepts_;
    }

private:
    // Declared before the server, so that a stalled answer still waiting on them ends before they do.
    std::mutex stall_mutex_;
    std::condition_variable stall_released_;
    bool ending_ = false;
    test::LoopbackServer server_;
    std::mutex mutex_;
    int manifest_status_ = 204;
    std::string manifest_;
    std::string package_;
    bool chunked_ = false;
    std::size_t cut_at_ = std::string::npos;
    std::size_t stall_at_ = std::string::npos;
    std::chrono::milliseconds pace_{0};
    std::vector<Check> checks_;
    std::vector<std::string> accepts_;
};

}  // namespace helvo::testing
