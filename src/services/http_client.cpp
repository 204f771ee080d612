#include "services/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "common/text_fold.h"
#include "services/diagnostics/log.h"

namespace helvo::services {

namespace log = diagnostics;
namespace {

constexpr std::string_view http_log_target = "helvo_lib::services::http_client";

bool starts_with_icase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equals_ascii_case(text.substr(0, prefix.size()), prefix);
}

bool is_token_char(unsigned char c) {
    if (std::isalnum(c)) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    const Request* request = nullptr;
    const ChunkSink* sink = nullptr;
    CURL* curl = nullptr;
    Response response;
    bool in_headers = false;
    bool stopped_after_headers = false;  // read_body == false and the final headers are in
    bool aborted_by_sink = false;
    bool too_large = false;
    std::uint64_t body_bytes = 0;  // of the current response
    // The stall watch: bytes moved either way when last seen to grow, and when that was.
    std::uint64_t moved = 0;
    std::chrono::steady_clock::time_point moved_at{};
    bool stalled = false;
};

std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string_view line(data, n);
    if (starts_with_icase(line, "HTTP/")) {
        // A new response (the first, a redirect's target, or after a 100 Continue): start its headers afresh.
        t->response.headers.clear();
        t->response.body.clear();
        t->body_bytes = 0;
        t->in_headers = true;
        return n;
    }
    if (trim_ows(line).empty()) {
        t->in_headers = false;
        long final_code = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &final_code);
        // A body announced past the limit is refused before it is read (a redirect's own body is never kept).
        const bool redirect = final_code >= 300 && final_code < 400 && t->response.header("Location").has_value();
        if (!redirect && t->request->read_body) {
            if (auto length = t->response.header("Content-Length")) {
                std::uint64_t announced = 0;
                const auto* end = length->data() + length->size();
                const auto [at, ec] = std::from_chars(length->data(), end, announced);
                if (ec == std::errc::result_out_of_range ||
                    (ec == std::errc() && at == end && announced > t->request->max_body_bytes)) {
                    t->too_large = true;
                    return 0;
                }
            }
        }
        if (!t->request->read_body) {
            long code = 0;
            curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
            // A redirect is followed (or refused by the redirect limit) by the library itself.
            const bool will_follow = code >= 300 && code < 400 && t->response.header("Location").has_value();
            if (code >= 200 && !will_follow) {
                t->stopped_after_headers = true;
                return 0;  // ends the transfer before the body
            }
        }
        return n;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
        t->response.headers.emplace_back(std::string(trim_ows(line.substr(0, colon))),
                                         std::string(trim_ows(line.substr(colon + 1))));
    }
    return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->request->read_body) {
        t->stopped_after_headers = true;
        return 0;
    }
    if (n > t->request->max_body_bytes - std::min(t->body_bytes, t->request->max_body_bytes)) {
        t->too_large = true;
        return 0;
    }
    t->body_bytes += n;
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    if (t->sink != nullptr && status >= 200 && status <= 299) {
        curl_off_t length = -1;
        curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        std::optional<std::uint64_t> announced;
        if (length >= 0) announced = static_cast<std::uint64_t>(length);
        if (!(*t->sink)(std::string_view(data, n), announced)) {
            t->aborted_by_sink = true;
            return 0;
        }
        return n;
    }
    t->response.body.append(data, n);
    return n;
}

// Called by the library while the transfer runs (about once a second when nothing moves): ends it once no byte
// has moved for the request's stall_timeout.
int on_progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* t = static_cast<Transfer*>(user);
    const auto moved = static_cast<std::uint64_t>(downloaded) + static_cast<std::uint64_t>(uploaded);
    const auto now = std::chrono::steady_clock::now();
    if (moved != t->moved) {
        t->moved = moved;
        t->moved_at = now;
        return 0;
    }
    if (now - t->moved_at < t->request->stall_timeout) return 0;
    t->stalled = true;
    return 1;  // ends the transfer
}

ErrorKind kind_of(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return ErrorKind::timeout;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT: return ErrorKind::connect;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH: return ErrorKind::tls;
        case CURLE_TOO_MANY_REDIRECTS: return ErrorKind::too_many_redirects;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE: return ErrorKind::protocol;
        default: return ErrorKind::other;
    }
}

std::expected<Response, Error> perform(const Request& request, const ChunkSink* sink) {
    if (!starts_with_icase(request.url, "http://") && !starts_with_icase(request.url, "https://"))
        return std::unexpected(Error{ErrorKind::invalid_request, "only http and https addresses are allowed"});
    for (const auto& [name, value] : request.headers) {
        if (auto bad = check_header(name, value)) return std::unexpected(std::move(*bad));
    }

    global_init();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return std::unexpected(Error{ErrorKind::setup, "HTTP client could not be created"});
    CURL* h = curl.get();

    Transfer transfer;
    transfer.request = &request;
    transfer.sink = sink;
    transfer.curl = h;

    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
        // "Name;" sends a header with an empty value; "Name:" would remove it.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(list, &curl_slist_free_all);

    char errbuf[CURL_ERROR_SIZE] = {};
    const auto timeout = request.timeout.count() > 0 ? request.timeout : default_timeout;

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, max_redirects);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min<std::int64_t>(timeout.count(), 0x7fffffff)));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, request.verify_tls ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, request.verify_tls ? 2L : 0L);
    if (!request.proxy.empty()) curl_easy_setopt(h, CURLOPT_PROXY, request.proxy.c_str());
    if (!request.ca_file.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, request.ca_file.c_str());
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    if (header_list) curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());
    if (request.stall_timeout.count() > 0) {
        transfer.moved_at = std::chrono::steady_clock::now();
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    }
    if (request.method == Method::post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    log::debug(http_log_target, "{} request", request.method == Method::post ? "POST" : "GET");
    const CURLcode code = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = status;

    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stopped_after_headers)) {
        if (!request.read_body) transfer.response.body.clear();
        return std::move(transfer.response);
    }
    if (transfer.too_large) {
        log::debug(http_log_target, "answer past its limit of {} bytes", request.max_body_bytes);
        return std::unexpected(Error{ErrorKind::too_large, too_large_text(request.max_body_bytes)});
    }
    if (code == CURLE_ABORTED_BY_CALLBACK && transfer.stalled) {
        log::debug(http_log_target, "nothing moved for {} ms", request.stall_timeout.count());
        return std::unexpected(Error{ErrorKind::stalled, stalled_text(request.stall_timeout)});
    }
    if (code == CURLE_WRITE_ERROR && transfer.aborted_by_sink)
        return std::unexpected(Error{ErrorKind::aborted, "the transfer was stopped by its receiver"});
    std::string message = errbuf[0] != '\0' ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    log::debug(http_log_target, "request failed: {}", curl_easy_strerror(code));
    return std::unexpected(Error{kind_of(code), std::move(message)});
}

}  // namespace

std::optional<std::string_view> Response::header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (equals_ascii_case(n, name)) return std::string_view(v);
    }
    return std::nullopt;
}

std::string too_large_text(std::uint64_t limit) {
    const std::string amount = limit >= (1u << 20) && limit % (1u << 20) == 0 ? fmt::format("{} MiB", limit >> 20)
                               : limit >= 1024 && limit % 1024 == 0           ? fmt::format("{} KiB", limit >> 10)
                                                                              : fmt::format("{} bayt", limit);
    return fmt::format("Sunucunun yanıtı çok büyük (en çok {} kabul edilir)", amount);
}

std::string duration_text(std::chrono::milliseconds span) {
    const auto ms = span.count();
    if (ms >= 60'000 && ms % 60'000 == 0) return fmt::format("{} dakika", ms / 60'000);
    if (ms >= 1000 && ms % 1000 == 0) return fmt::format("{} saniye", ms / 1000);
    return fmt::format("{} ms", ms);
}

std::string stalled_text(std::chrono::milliseconds stall) {
    return fmt::format("Sunucudan {} boyunca veri gelmedi", duration_text(stall));
}

std::optional<Error> check_header(std::string_view name, std::string_view value) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return is_token_char(c); }))
        return Error{ErrorKind::invalid_request, "invalid HTTP header name"};
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7f)
            return Error{ErrorKind::invalid_request, fmt::format("header {} holds a control character", name)};
    }
    return std::nullopt;
}

std::expected<Response, Error> send(const Request& request) { return perform(request, nullptr); }

std::expected<Response, Error> send(const Request& request, const ChunkSink& sink) { return perform(request, &sink); }

}  // namespace helvo::services
