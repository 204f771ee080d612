// The problem report against a loopback service of the test's own: what is sent (address, headers, scrubbed body)
// and how every kind of answer becomes the page's result.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../helvo_core/test_support.h"
#include "../http_client/loopback_server.h"
#include "services/diagnostics/diagnostics.h"

namespace helvo {
namespace {

namespace diagnostics = services::diagnostics;

using nlohmann::json;
using testing::TempDir;

struct Received {
    std::string path;
    std::string accept, content_type, authorization;
    bool has_authorization = false;
    std::string body;
};

// One service with a route per answer; every request is kept.
class ReportService {
public:
    ReportService() {
        const auto route = [this](const std::string& prefix, int status, std::string body, std::string type) {
            server_.server().Post(
                prefix + "/me/diagnostics", [=, this](const httplib::Request& req, httplib::Response& res) {
                    {
                        std::lock_guard lock(mutex_);
                        received_.push_back(
                            {req.path, req.get_header_value("Accept"), req.get_header_value("Content-Type"),
                             req.get_header_value("Authorization"), req.has_header("Authorization"), req.body});
                    }
                    res.status = status;
                    res.set_content(body, type);
                });
        };
        route("/created", 201, R"({"id":"rapor-1"})", "application/json");
        route("/numeric", 200, R"({"id":12})", "application/json");
        route("/empty", 200, "", "application/json");
        route("/down", 500, R"({"message":"servis kapalı"})", "application/json");
        route("/unauthorised", 401, "null", "application/json");
        route("/html", 502, "<html><body>Bad Gateway</body></html>", "text/html");
        route("/huge", 200, R"({"id":")" + std::string(5 << 20, 'h') + R"("})", "application/json");
        route("/long-id", 201, R"({"id":"ş)" + std::string(1 << 20, 'r') + R"("})", "application/json");
        server_.start();
    }
    std::string base(const std::string& prefix) const { return server_.url(prefix); }
    std::vector<Received> received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    test::LoopbackServer server_;
    std::mutex mutex_;
    std::vector<Received> received_;
};

diagnostics::SubmitDiagnosticArgs report(bool include_logs = false) {
    diagnostics::SubmitDiagnosticArgs args;
    args.description = "Hasta 12345678901 açılmadı";
    args.include_logs = include_logs;
    args.severity = "user_report";
    return args;
}

TEST(DiagnosticSubmit, AnswersOfTheService) {
    ReportService service;
    TempDir logs;
    const diagnostics::SubmitOptions options{.log_file = logs.path() / "helvo.log"};
    struct Case {
        std::string route;
        std::string expected;  // the report id, or the error text
        bool ok;
    };
    const std::vector<Case> cases = {
        {"/created", "rapor-1", true},
        {"/numeric", "Response missing id", false},
        {"/empty", "Invalid response: ", false},
        {"/down", "[500] servis kapalı", false},
        {"/unauthorised", "[401] submission failed", false},
        {"/html", "Invalid response: ", false},
    };
    for (const auto& c : cases) {
        auto answer = diagnostics::submit_diagnostic(report(), service.base(c.route), options);
        ASSERT_EQ(answer.has_value(), c.ok) << c.route;
        const std::string text = c.ok ? *answer : answer.error();
        if (c.expected.ends_with(": ")) {
            // The reader's own description follows.
            EXPECT_TRUE(text.starts_with(c.expected) && text.size() > c.expected.size()) << c.route << ": " << text;
        } else {
            EXPECT_EQ(text, c.expected) << c.route;
        }
    }
    EXPECT_EQ(service.received().size(), cases.size());
}

TEST(DiagnosticSubmit, SendsTheScrubbedReportWithItsHeaders) {
    ReportService service;
    TempDir logs;
    testing::write_file(logs.path() / "helvo.log", "birinci\nikinci\n");
    const diagnostics::SubmitOptions options{.log_file = logs.path() / "helvo.log"};

    auto args = report(true);
    args.access_token = "erişim-jetonu";
    args.client_state = json{{"ekran", "hasta 12345678901"},
                             {"iletişim", {"ayse@example.com", {{"tel", "0532 123 45 67"}}}},
                             {"sayaç", 12345678901},
                             {"ad", "Ayşe"}};
    const json page_state = *args.client_state;
    ASSERT_TRUE(diagnostics::submit_diagnostic(args, service.base("/created"), options));
    EXPECT_EQ(*args.client_state, page_state) << "the page's own value is not changed";

    // Without logs: bundle null and the client state not sent; without a token, no Authorization header.
    auto without_logs = report(false);
    without_logs.client_state = json{{"ekran", "gizli durum"}};
    without_logs.access_token = "";
    ASSERT_TRUE(diagnostics::submit_diagnostic(without_logs, service.base("/created"), options));

    const auto received = service.received();
    ASSERT_EQ(received.size(), 2u);
    const Received& first = received[0];
    EXPECT_EQ(first.path, "/created/me/diagnostics");
    EXPECT_EQ(first.accept, "application/vnd.helvo.v1+json");
    EXPECT_EQ(first.content_type, "application/json");
    EXPECT_EQ(first.authorization, "Bearer erişim-jetonu");

    const auto body = nlohmann::ordered_json::parse(first.body);
    std::vector<std::string> keys;
    for (const auto& [key, value] : body.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"bundle", "description", "severity"}));
    keys.clear();
    for (const auto& [key, value] : body["bundle"].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"appVersion", "arch", "clientState", "generatedAt", "helvoLogTail", "os",
                                              "sidecarLogTail"}));
    EXPECT_EQ(body["description"], "Hasta [REDACTED-TC] açılmadı");
    EXPECT_EQ(body["severity"], "user_report");
    EXPECT_EQ(body["bundle"]["helvoLogTail"], nlohmann::ordered_json({"birinci", "ikinci"}));
    // Every string at any depth is scrubbed, and so is a number that reads as an identity number (these member
    // names hold nothing to scrub).
    EXPECT_EQ(json(body["bundle"]["clientState"]),
              (json{{"ekran", "hasta [REDACTED-TC]"},
                    {"iletişim", {"[REDACTED-EMAIL]", {{"tel", "[REDACTED-PHONE]"}}}},
                    {"sayaç", "[REDACTED-TC]"},
                    {"ad", "Ayşe"}}));

    const Received& second = received[1];
    EXPECT_FALSE(second.has_authorization);
    EXPECT_EQ(json::parse(second.body)["bundle"], nullptr);
    EXPECT_EQ(second.body.find("gizli durum"), std::string::npos);
}

// A clinician who writes a password in Turkish and a page state that holds its sign-in tokens: neither reaches the
// service, the report itself still does.
TEST(DiagnosticSubmit, TurkishPasswordsAndTokenMembersNeverReachTheService) {
    ReportService service;
    TempDir logs;
    const diagnostics::SubmitOptions options{.log_file = logs.path() / "helvo.log"};

    auto args = report(true);
    args.description = "Giriş olmuyor, parola=Gizli.Sifre42 ve\nŞifre: ikinci denedim;\njeton=jt-77";
    args.client_state = json{{"hbys", "bağlı (dr.ayse)"},
                             {"refreshToken", "rt-3f9a-gizli"},
                             {"oturum", {{"accessToken", "at-8c1d-gizli"}, {"kullanıcı", "u1"}}}};
    ASSERT_TRUE(diagnostics::submit_diagnostic(args, service.base("/created"), options));

    const auto received = service.received();
    ASSERT_EQ(received.size(), 1u);
    for (const char* secret : {"Gizli.Sifre42", "jt-77", "rt-3f9a-gizli", "at-8c1d-gizli"}) {
        EXPECT_EQ(received[0].body.find(secret), std::string::npos) << secret;
    }
    const auto body = json::parse(received[0].body);
    EXPECT_EQ(body["description"],
              "Giriş olmuyor, parola=[REDACTED-SECRET]\nŞifre: [REDACTED-SECRET]\njeton=[REDACTED-SECRET]");
    EXPECT_EQ(body["bundle"]["clientState"], (json{{"hbys", "bağlı (dr.ayse)"}, {"oturum", {{"kullanıcı", "u1"}}}}));
}

// What an earlier scrubber let through: a password behind an escaped quote in a log line an older version wrote, and
// an identity number the page uses as a member name. Neither reaches the service.
TEST(DiagnosticSubmit, APasswordBehindAnEscapedQuoteAndAnIdUsedAsAMemberNameReachNoReport) {
    ReportService service;
    TempDir logs;
    testing::write_file(logs.path() / "helvo.log",
                        "2026-12-01T03:00:00.000Z [INFO] [app:commands::http] istek: {\"body\": "
                        "\"{\\\"password\\\": \\\"hunter2\\\"}\"}\n");
    const diagnostics::SubmitOptions options{.log_file = logs.path() / "helvo.log"};
    auto args = report(true);
    args.client_state = json{{"byPatient", {{"10000000146", {{"okundu", true}}}, {"P-7", {{"okundu", false}}}}}};
    ASSERT_TRUE(diagnostics::submit_diagnostic(args, service.base("/created"), options));

    const auto received = service.received();
    ASSERT_EQ(received.size(), 1u);
    for (const char* secret : {"hunter2", "10000000146"}) {
        EXPECT_EQ(received[0].body.find(secret), std::string::npos) << secret;
    }
    const auto body = json::parse(received[0].body);
    EXPECT_EQ(body["bundle"]["helvoLogTail"],
              json::array({"2026-12-01T03:00:00.000Z [INFO] [app:commands::http] istek: {\"body\": "
                           "\"{\\\"password\\\": \\\"[REDACTED-SECRET]\\\"}\"}"}));
    EXPECT_EQ(body["bundle"]["clientState"],
              (json{{"byPatient", {{"[REDACTED-TC]", {{"okundu", true}}}, {"P-7", {{"okundu", false}}}}}}));
}

TEST(DiagnosticSubmit, RefusedBeforeSendingOrCutOffAfterItsTimeLimit) {
    ReportService service;
    TempDir logs;
    const diagnostics::SubmitOptions options{.log_file = logs.path() / "helvo.log"};

    // A token that would put a line break on the wire: refused, nothing sent.
    auto args = report();
    args.access_token = "jeton\r\nX-Injected: 1";
    auto refused = diagnostics::submit_diagnostic(args, service.base("/created"), options);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Network error: ")) << refused.error();
    EXPECT_TRUE(service.received().empty());

    refused = diagnostics::submit_diagnostic(report(), "file:///etc", options);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("Network error: ")) << refused.error();

    // A service that accepts and never answers.
    test::SilentSocket silent;
    auto timed_out = diagnostics::submit_diagnostic(
        report(), silent.url(""), {.timeout = std::chrono::milliseconds(300), .log_file = logs.path() / "helvo.log"});
    ASSERT_FALSE(timed_out);
    EXPECT_TRUE(timed_out.error().starts_with("Network error: ")) << timed_out.error();
}

TEST(DiagnosticSubmit, ArgumentsAsObjectOrFiveValues) {
    auto from_object = diagnostics::read_submit_diagnostic_args(
        json{{"description", "d"}, {"include_logs", true}, {"severity", "s"}, {"access_token", nullptr}, {"x", 1}});
    ASSERT_TRUE(from_object) << from_object.error();
    EXPECT_FALSE(from_object->access_token);
    EXPECT_FALSE(from_object->client_state);

    auto from_array = diagnostics::read_submit_diagnostic_args(json::array({"d", false, "s", "t", {{"a", 1}}}));
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_EQ(from_array->access_token, "t");
    EXPECT_EQ(from_array->client_state, (json{{"a", 1}}));

    EXPECT_EQ(diagnostics::read_submit_diagnostic_args(json{{"description", "d"}, {"include_logs", true}}).error(),
              "missing field `severity`");
    EXPECT_EQ(
        diagnostics::read_submit_diagnostic_args(json{{"description", "d"}, {"include_logs", "yes"}, {"severity", "s"}})
            .error(),
        "invalid type: string \"yes\", expected a boolean");
}

// An answer past the client's limit is one whose body cannot be read; an id of any length reaches the page whole,
// but the log line carries only its head (cut on a character boundary) and its length.
TEST(DiagnosticSubmit, AnOversizedAnswerFailsAndALongIdIsCutInTheLog) {
    ReportService service;
    TempDir logs;
    const diagnostics::SubmitOptions options{.log_file = logs.path() / "helvo.log"};
    auto huge = diagnostics::submit_diagnostic(report(), service.base("/huge"), options);
    ASSERT_FALSE(huge);
    EXPECT_EQ(huge.error(), "Invalid response: Sunucunun yanıtı çok büyük (en çok 4 MiB kabul edilir)");

    ::testing::internal::CaptureStderr();
    auto long_id = diagnostics::submit_diagnostic(report(), service.base("/long-id"), options);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(long_id);
    EXPECT_EQ(long_id->size(), 2u + (1u << 20));
    // "ş" takes two bytes, so the cut at 128 bytes keeps it and 126 letters.
    const std::string logged = "diagnostic submitted: id=ş" + std::string(126, 'r') + "… (1048578 bayt)\n";
    EXPECT_TRUE(err.ends_with(logged)) << err.substr(0, 400);
    EXPECT_LT(err.size(), 1000u);

    const std::string straddling = std::string(127, 'a') + "ş" + "b";
    EXPECT_EQ(diagnostics::id_for_log(straddling), std::string(127, 'a') + "… (130 bayt)");
    EXPECT_EQ(diagnostics::id_for_log(std::string(128, 'a')), std::string(128, 'a'));
}

}  // namespace
}  // namespace helvo
