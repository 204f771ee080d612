#include "services/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"

namespace helvo {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::SilentSocket;

TEST(HttpClient, GetReturnsStatusHeadersAndBody) {
    LoopbackServer srv;
    srv.server().Get("/teapot", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 418;
        res.set_header("X-Echo", req.get_header_value("X-Token"));
        res.set_content("short and stout", "text/plain");
    });
    srv.start();

    auto r = services::send({.url = srv.url("/teapot"), .headers = {{"X-Token", "abc def"}}});
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(r->status, 418);
    EXPECT_EQ(r->body, "short and stout");
    EXPECT_EQ(r->header("x-echo"), "abc def");
    EXPECT_EQ(r->header("content-type"), "text/plain");
    EXPECT_FALSE(r->header("X-Missing").has_value());
}

TEST(HttpClient, PostSendsBodyAndHeaders) {
    LoopbackServer srv;
    std::string seen_body, seen_type;
    srv.server().Post("/in", [&](const httplib::Request& req, httplib::Response& res) {
        seen_body = req.body;
        seen_type = req.get_header_value("Content-Type");
        res.set_content("ok", "text/plain");
    });
    srv.start();

    auto r = services::send({.method = services::Method::post,
                             .url = srv.url("/in"),
                             .headers = {{"Content-Type", "application/json"}},
                             .body = R"({"a":1})"});
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(seen_body, R"({"a":1})");
    EXPECT_EQ(seen_type, "application/json");
}

TEST(HttpClient, HeadersFromTheFinalResponseAfterRedirects) {
    LoopbackServer srv;
    srv.server().Get("/a", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Hop", "first");
        res.set_redirect("/b");
    });
    srv.server().Get("/b",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content("end", "text/plain"); });
    srv.start();

    auto r = services::send({.url = srv.url("/a")});
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "end");
    EXPECT_FALSE(r->header("X-Hop").has_value());
}

TEST(HttpClient, ChunkSinkReceivesTheWholeBodyWithItsLength) {
    LoopbackServer srv;
    const std::string payload(300'000, 'x');
    srv.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(payload, "application/octet-stream");
    });
    srv.server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            sink.write("ab", 2);
            sink.write("cd", 2);
            sink.done();
            return true;
        });
    });
    srv.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("<html>yok</html>", "text/html");
    });
    srv.start();

    std::string got;
    std::vector<std::optional<std::uint64_t>> lengths;
    auto collect = [&](std::string_view chunk, std::optional<std::uint64_t> length) {
        got.append(chunk);
        lengths.push_back(length);
        return true;
    };
    auto r = services::send({.url = srv.url("/big")}, collect);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(got, payload);
    EXPECT_TRUE(r->body.empty());
    ASSERT_FALSE(lengths.empty());
    EXPECT_EQ(lengths.front(), payload.size());

    got.clear();
    lengths.clear();
    r = services::send({.url = srv.url("/chunked")}, collect);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(got, "abcd");
    EXPECT_EQ(lengths.front(), std::nullopt);

    // An error page is no part of the resource: it stays in the response, the receiver never sees it.
    got.clear();
    r = services::send({.url = srv.url("/missing")}, collect);
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(r->body, "<html>yok</html>");
    EXPECT_TRUE(got.empty());

    // The receiver may stop the transfer.
    r = services::send({.url = srv.url("/big")}, [](std::string_view, std::optional<std::uint64_t>) { return false; });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, services::ErrorKind::aborted);
}

TEST(HttpClient, RefusesBadHeadersAndSchemesBeforeSending) {
    LoopbackServer srv;
    std::atomic<int> hits{0};
    srv.server().Get("/", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content("x", "text/plain");
    });
    srv.start();

    struct Case {
        const char* what;
        services::Request request;
    };
    const std::vector<Case> cases = {
        {"CR LF in value", {.url = srv.url("/"), .headers = {{"X-A", "v\r\nX-Injected: 1"}}}},
        {"LF alone", {.url = srv.url("/"), .headers = {{"X-A", "v\nw"}}}},
        {"NUL", {.url = srv.url("/"), .headers = {{"X-A", std::string("v\0w", 3)}}}},
        {"DEL", {.url = srv.url("/"), .headers = {{"X-A", "v\x7fw"}}}},
        {"escape", {.url = srv.url("/"), .headers = {{"X-A", "\x1b[0m"}}}},
        {"space in name", {.url = srv.url("/"), .headers = {{"X A", "v"}}}},
        {"empty name", {.url = srv.url("/"), .headers = {{"", "v"}}}},
        {"file scheme", {.url = "file:///etc/passwd"}},
        {"ftp scheme", {.url = "ftp://127.0.0.1/"}},
        {"no scheme", {.url = "127.0.0.1/"}},
    };
    for (const auto& c : cases) {
        auto r = services::send(c.request);
        ASSERT_FALSE(r.has_value()) << c.what;
        EXPECT_EQ(r.error().kind, services::ErrorKind::invalid_request) << c.what;
    }
    EXPECT_EQ(hits.load(), 0);

    // A tab is an ordinary part of a header value.
    auto ok = services::send({.url = srv.url("/"), .headers = {{"X-A", "a\tb"}}});
    ASSERT_TRUE(ok.has_value()) << ok.error().message;
    EXPECT_EQ(hits.load(), 1);
}

TEST(HttpClient, RedirectsStayOnHttpAndStopAfterTen) {
    LoopbackServer srv;
    std::atomic<int> hops{0};
    srv.server().Get("/loop", [&](const httplib::Request&, httplib::Response& res) {
        ++hops;
        res.set_redirect("/loop");
    });
    srv.server().Get(R"(/chain/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        const int n = std::stoi(req.matches[1]);
        if (n == 0) {
            res.set_content("arrived", "text/plain");
        } else {
            res.set_redirect("/chain/" + std::to_string(n - 1));
        }
    });
    srv.server().Get("/to-file",
                     [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/passwd"); });
    srv.start();

    auto loop = services::send({.url = srv.url("/loop")});
    ASSERT_FALSE(loop.has_value());
    EXPECT_EQ(loop.error().kind, services::ErrorKind::too_many_redirects);
    EXPECT_EQ(hops.load(), 11);  // the first request and ten redirects

    auto ten = services::send({.url = srv.url("/chain/10")});
    ASSERT_TRUE(ten.has_value()) << ten.error().message;
    EXPECT_EQ(ten->body, "arrived");
    EXPECT_FALSE(services::send({.url = srv.url("/chain/11")}).has_value());

    auto file = services::send({.url = srv.url("/to-file")});
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind, services::ErrorKind::protocol);
}

TEST(HttpClient, TimeOutCoversASilentServer) {
    SilentSocket silent;
    const auto start = std::chrono::steady_clock::now();
    auto r = services::send({.url = silent.url("/"), .timeout = 300ms});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, services::ErrorKind::timeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(HttpClient, CertificatesAreVerifiedUnlessTurnedOff) {
    LoopbackServer srv(/*tls=*/true);
    srv.server().Get("/",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
    srv.start();

    auto strict = services::send({.url = srv.url("/")});
    ASSERT_FALSE(strict.has_value());
    EXPECT_EQ(strict.error().kind, services::ErrorKind::tls) << strict.error().message;

    auto lax = services::send({.url = srv.url("/"), .verify_tls = false});
    ASSERT_TRUE(lax.has_value()) << lax.error().message;
    EXPECT_EQ(lax->body, "secure");
}

TEST(HttpClient, HeadersOnlyRequestEndsWithoutTheBody) {
    LoopbackServer srv;
    std::atomic<bool> provider_finished{false};
    srv.server().Get("/endless", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
            // Streams for as long as anyone reads.
            for (int i = 0; i < 10'000; ++i) {
                if (!sink.write("0123456789", 10)) return false;
                std::this_thread::sleep_for(1ms);
            }
            provider_finished = true;
            sink.done();
            return true;
        });
    });
    srv.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/endless"); });
    srv.start();

    auto r = services::send({.url = srv.url("/moved"), .timeout = 5s, .read_body = false});
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(r->status, 503);
    EXPECT_TRUE(r->body.empty());
    EXPECT_FALSE(provider_finished.load());
}

// No answer is held whole whatever its size: a body past the request's limit ends the exchange with a Turkish text,
// whether it is announced, streamed without a length, handed to a receiver, or an error page.
TEST(HttpClient, AnAnswerPastItsLimitFailsWithoutBeingKept) {
    LoopbackServer srv;
    const auto fixed = [](std::size_t size, int status = 200) {
        return [size, status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(std::string(size, 'j'), "application/json");
        };
    };
    const auto chunked = [](std::size_t size) {
        return [size](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [size](size_t, httplib::DataSink& sink) {
                for (std::size_t sent = 0; sent < size; sent += 100) {
                    if (!sink.write(std::string(std::min<std::size_t>(100, size - sent), 'c').data(),
                                    std::min<std::size_t>(100, size - sent))) {
                        return false;
                    }
                }
                sink.done();
                return true;
            });
        };
    };
    srv.server().Get("/fixed-1000", fixed(1000));
    srv.server().Get("/fixed-1001", fixed(1001));
    srv.server().Get("/error-1001", fixed(1001, 500));
    srv.server().Get("/chunked-1000", chunked(1000));
    srv.server().Get("/chunked-1001", chunked(1001));
    srv.server().Get("/to-fixed-1001",
                     [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/fixed-1001"); });
    // Announces 2 GiB and sends a little at a time for as long as anyone reads.
    std::atomic<std::size_t> huge_sent{0};
    srv.server().Get("/announced-2g", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(std::size_t{2} << 30, "application/octet-stream",
                                 [&](size_t, size_t, httplib::DataSink& sink) {
                                     if (!sink.write("0123456789", 10)) return false;
                                     huge_sent += 10;
                                     std::this_thread::sleep_for(1ms);
                                     return true;
                                 });
    });
    // Streams without a length and without an end.
    srv.server().Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
            const std::string piece(64 * 1024, 'e');
            while (sink.write(piece.data(), piece.size())) {}
            return false;
        });
    });
    srv.start();

    struct Case {
        std::string path;
        bool to_sink;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"/fixed-1000", false, true},    {"/fixed-1001", false, false},  {"/chunked-1000", false, true},
        {"/chunked-1001", false, false}, {"/error-1001", false, false},  {"/to-fixed-1001", false, false},
        {"/fixed-1000", true, true},     {"/chunked-1001", true, false}, {"/error-1001", true, false},
        {"/announced-2g", false, false}, {"/announced-2g", true, false},
    };
    for (const auto& c : cases) {
        std::size_t sunk = 0;
        const services::Request request{.url = srv.url(c.path), .timeout = 10s, .max_body_bytes = 1000};
        auto r = c.to_sink ? services::send(request,
                                            [&](std::string_view chunk, std::optional<std::uint64_t>) {
                                                sunk += chunk.size();
                                                return true;
                                            })
                           : services::send(request);
        const std::string what = c.path + (c.to_sink ? " to a receiver" : "");
        if (c.fits) {
            ASSERT_TRUE(r.has_value()) << what << ": " << r.error().message;
            EXPECT_EQ(r->body.size() + sunk, 1000u) << what;
        } else {
            ASSERT_FALSE(r.has_value()) << what;
            EXPECT_EQ(r.error().kind, services::ErrorKind::too_large) << what << ": " << r.error().message;
            EXPECT_EQ(r.error().message, "Sunucunun yanıtı çok büyük (en çok 1000 bayt kabul edilir)") << what;
            EXPECT_LE(sunk, 1000u) << what;
        }
    }
    // The announced length alone refuses the body: at most what was in flight was sent.
    EXPECT_LT(huge_sent.load(), std::size_t{1} << 20);

    // The default limit holds a JSON answer of a few MiB and stops a stream that never ends.
    auto endless = services::send({.url = srv.url("/endless"), .timeout = 20s});
    ASSERT_FALSE(endless.has_value());
    EXPECT_EQ(endless.error().kind, services::ErrorKind::too_large);
    EXPECT_EQ(endless.error().message, "Sunucunun yanıtı çok büyük (en çok 4 MiB kabul edilir)");
    EXPECT_EQ(services::too_large_text(512ull << 20), "Sunucunun yanıtı çok büyük (en çok 512 MiB kabul edilir)");
}

}  // namespace
}  // namespace helvo
