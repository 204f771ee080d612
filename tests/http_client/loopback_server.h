#pragma once
// Loopback servers for HTTP client tests: a plain or TLS cpp-httplib server on an ephemeral port, running on its own
// thread, and a "silent" socket that accepts connections and never answers.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

namespace helvo::test {

// A self-signed certificate for 127.0.0.1 / localhost, made fresh in a temporary folder.
struct SelfSignedCert {
    std::filesystem::path dir;
    std::filesystem::path cert_file;
    std::filesystem::path key_file;
    SelfSignedCert();
    ~SelfSignedCert();
};

class LoopbackServer {
public:
    // tls: serve https with a fresh self-signed certificate.
    explicit LoopbackServer(bool tls = false);
    ~LoopbackServer();

    httplib::Server& server() { return *server_; }
    void start();  // call after adding handlers
    int port() const { return port_; }
    std::string url(const std::string& path) const;

private:
    bool tls_;
    std::unique_ptr<SelfSignedCert> cert_;
    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::thread thread_;
};

// A listening socket that never accepts: connections complete in the backlog and then hear nothing.
class SilentSocket {
public:
    SilentSocket();
    ~SilentSocket();
    int port() const { return port_; }
    std::string url(const std::string& path) const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace helvo::test
