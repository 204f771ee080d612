#pragma once
// The one HTTP client of helvo: a single request (GET or POST) over http or https, on libcurl.
//
// Every request carries a time-out for the whole exchange, follows at most 10 redirects and never leaves http and
// https, not even through a redirect. Header values holding CR, LF or another control character are refused before
// anything is sent. Certificates are verified unless the request turns that off. Header values and bodies are never
// logged. No answer is taken whole whatever its size: past the request's byte limit the exchange ends with
// ErrorKind::too_large, before the bytes are kept.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace helvo::services {

enum class Method { get, post };

using Headers = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::chrono::milliseconds default_timeout{30'000};
inline constexpr long max_redirects = 10;
// What an answer may hold unless the request says otherwise: enough for any JSON answer of the services.
inline constexpr std::uint64_t default_max_body_bytes = 4ull << 20;

struct Request {
    Method method = Method::get;
    std::string url;
    Headers headers;
    std::string body;                                     // sent with POST
    std::chrono::milliseconds timeout = default_timeout;  // the whole request; zero or less means the default
    bool verify_tls = true;
    // An HTTP proxy ("http://127.0.0.1:8080") the request goes through, https tunnelled; empty: the usual route.
    std::string proxy;
    // A file of certificates that are the only ones trusted for this request; empty: the system's.
    std::string ca_file;
    // False: the exchange ends as soon as the final response's headers are in; the body is never read.
    bool read_body = true;
    // The most body bytes the response may bring, whether kept in Response::body or handed to a chunk sink; an
    // announced length past it fails before the first byte, a longer body as soon as it passes the limit.
    std::uint64_t max_body_bytes = default_max_body_bytes;
    // When positive: the exchange fails with ErrorKind::stalled once no byte has moved either way for this long
    // (a server that keeps the connection open and sends nothing), whatever time the whole-request limit leaves.
    std::chrono::milliseconds stall_timeout{0};
};

struct Response {
    long status = 0;
    Headers headers;   // the final response's headers, in the order received, names as sent
    std::string body;  // empty when the body went to a chunk callback or was not read

    // The first header of that name (ASCII case-insensitive), if any.
    std::optional<std::string_view> header(std::string_view name) const;
};

enum class ErrorKind {
    invalid_request,  // refused before sending (scheme, header, method)
    timeout,
    connect,  // name resolution or connection
    tls,      // handshake or certificate
    too_many_redirects,
    protocol,   // a scheme other than http/https reached through a redirect, or a malformed reply
    aborted,    // the chunk callback asked to stop
    too_large,  // the body is longer than the request's limit
    stalled,    // nothing moved for the request's stall_timeout
    setup,      // the client itself could not be made
    other,
};

struct Error {
    ErrorKind kind = ErrorKind::other;
    std::string message;
};

// Receives the body piece by piece; content_length is the announced length when the response gave one.
// Returning false ends the transfer with ErrorKind::aborted.
using ChunkSink = std::function<bool(std::string_view chunk, std::optional<std::uint64_t> content_length)>;

// Sends the request and returns the final response with its whole body.
std::expected<Response, Error> send(const Request& request);

// Sends the request and hands the body of a successful (2xx) response to `sink` as it arrives; the body of any
// other status (an error page) is kept in Response::body instead, so the sink only ever sees the resource.
std::expected<Response, Error> send(const Request& request, const ChunkSink& sink);

// The text of a too_large failure: "Sunucunun yanıtı çok büyük (en çok 4 MiB kabul edilir)".
std::string too_large_text(std::uint64_t limit);

// A length of time as the texts show it: "1 dakika", "90 saniye", "250 ms".
std::string duration_text(std::chrono::milliseconds span);

// The text of a stalled failure: "Sunucudan 1 dakika boyunca veri gelmedi".
std::string stalled_text(std::chrono::milliseconds stall);

// The check applied to every header before sending: a non-empty token name and a value without control characters
// (horizontal tab allowed).
std::optional<Error> check_header(std::string_view name, std::string_view value);

}  // namespace helvo::services
