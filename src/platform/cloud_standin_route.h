#pragma once
// The route to the stand-in of the cloud account service, for the demo (scripts/run) and the tests on Linux: a
// loopback HTTP proxy that tunnels the service's built-in host alone, and the certificate the stand-in presents for
// that host. The window's web view and the problem report reach the built-in address through it; the page keeps
// its built-in address and only the route changes.
//
// These are the only switches of the tests that helvo itself reads, and only here: HELVO_CLOUD_STANDIN (the proxy's
// address) and HELVO_CLOUD_STANDIN_CERT (the certificate's file), in linux/cloud_standin_route_linux.cpp. A Windows
// build has no stand-in and reads nothing.

#include <optional>
#include <string>

namespace helvo::platform {

struct CloudStandinRoute {
    std::string proxy;             // "http://127.0.0.1:PORT"
    std::string certificate_file;  // empty: the system's certificates are trusted, as without a stand-in
};

// The route the environment asks for, read once at the first call; none when HELVO_CLOUD_STANDIN is unset or empty.
// Safe from any thread.
#ifdef _WIN32
inline std::optional<CloudStandinRoute> cloud_standin_route() { return std::nullopt; }
#else
std::optional<CloudStandinRoute> cloud_standin_route();
#endif

}  // namespace helvo::platform
