#pragma once
// A loopback update server for the updater's tests, in-process and through helvo-bridge.

#include <algorithm>
#include <mutex>
#include <string>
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
                res.set_chunked_content_provider(
                    "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
                        if (offset < body.size()) {
                            sink.write(body.data() + offset, std::min<std::size_t>(1000, body.size() - offset));
                        } else {
                            sink.done();
                        }
                        return true;
                    });
                return;
            }
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [body, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         if (offset >= cut) return false;  // the connection drops
                                         sink.write(body.data() + offset, std::min<std::size_t>(length, 1000));
                                         return true;
                                     });
        });
        server_.start();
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
    void serve(const std::string& package, bool chunked = false, std::size_t cut_at = std::string::npos) {
        std::lock_guard lock(mutex_);
        package_ = package;
        chunked_ = chunked;
        cut_at_ = cut_at;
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
    test::LoopbackServer server_;
    std::mutex mutex_;
    int manifest_status_ = 204;
    std::string manifest_;
    std::string package_;
    bool chunked_ = false;
    std::size_t cut_at_ = std::string::npos;
    std::vector<Check> checks_;
    std::vector<std::string> accepts_;
};

}  // namespace helvo::testing
