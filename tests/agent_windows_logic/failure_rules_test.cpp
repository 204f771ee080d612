#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/windows/logic/errors.h"
#include "backend/windows/logic/process_rules.h"

namespace {

using namespace helvo::agent;
using namespace helvo::agent::win;

TEST(WindowsFailureCodes, UiAutomationCodesMapToTheAgentsErrors) {
    const std::string gone = "Eleman artık ekranda yok. Yeni bir anlık görüntü alın.";
    const std::string denied = "Hedef uygulamaya erişilemiyor. Uygulama yönetici olarak çalışıyor olabilir.";
    struct Case {
        std::uint32_t code;
        ErrorCode error;
        std::string message;
    };
    const std::vector<Case> cases = {
        {0x80040201, ErrorCode::ElementGone, gone},
        {0x800401FD, ErrorCode::ElementGone, gone},
        {0x80010108, ErrorCode::ElementGone, gone},
        {0x800706BA, ErrorCode::ElementGone, gone},
        {0x80040200, ErrorCode::ElementDisabled, "Hedef eleman şu an etkin değil."},
        {0x80131505, ErrorCode::Timeout, "Hedef uygulama erişilebilirlik isteğine zamanında yanıt vermedi."},
        {0x80070005, ErrorCode::AccessDenied, denied},
        {0x80004005, ErrorCode::Backend, "UI Automation hatası (0x80004005)."},
        {0x80040154, ErrorCode::Backend, "UI Automation hatası (0x80040154)."},
        {0x0000ABCD, ErrorCode::Backend, "UI Automation hatası (0x0000ABCD)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map_uia_error(c.code), (AgentError{c.error, c.message})) << std::hex << c.code;
}

TEST(WindowsFailureCodes, Win32CodesTravelInHresultForm) {
    EXPECT_EQ(map_win32_error(hresult_from_win32(5)),
              AgentError::make(ErrorCode::AccessDenied,
                               "Hedef uygulamaya erişilemiyor. Uygulama yönetici olarak çalışıyor olabilir."));
    struct Case {
        std::uint32_t win32;
        std::string message;
    };
    const std::vector<Case> cases = {
        {0, "Windows hatası (0x00000000)."},           // Windows gave no error number
        {87, "Windows hatası (0x80070057)."},          // ERROR_INVALID_PARAMETER
        {0x8007001F, "Windows hatası (0x8007001F)."},  // already an HRESULT
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map_win32_error(hresult_from_win32(c.win32)), AgentError::make(ErrorCode::Backend, c.message));
    }
}

TEST(WindowsProcessRules, IntegrityLevelBoundaries) {
    const std::vector<std::pair<std::uint32_t, IntegrityLevel>> cases = {
        {0x0000, IntegrityLevel::low},    {0x1000, IntegrityLevel::low},    {0x1FFF, IntegrityLevel::low},
        {0x2000, IntegrityLevel::medium}, {0x2FFF, IntegrityLevel::medium}, {0x3000, IntegrityLevel::high},
        {0x3FFF, IntegrityLevel::high},   {0x4000, IntegrityLevel::system}, {0x5000, IntegrityLevel::system},
    };
    for (auto [rid, level] : cases) EXPECT_EQ(integrity_from_rid(rid), level) << std::hex << rid;
}

TEST(WindowsProcessRules, AliveFromOpenAndExitCode) {
    struct Case {
        OpenOutcome open;
        std::optional<std::uint32_t> exit_code;
        bool alive;
    };
    const std::vector<Case> cases = {
        {OpenOutcome::access_denied, std::nullopt, true},  // exists, but we may not look at it
        {OpenOutcome::failed, std::nullopt, false},        // no such process
        {OpenOutcome::opened, 259, true},                  // still active
        {OpenOutcome::opened, 0, false},                   // ended, its handle still opens
        {OpenOutcome::opened, 1, false},
        {OpenOutcome::opened, std::nullopt, true},  // exit code unreadable: not proven gone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(process_alive_outcome(c.open, c.exit_code), c.alive)
            << int(c.open) << " " << c.exit_code.value_or(9999);
    }
}

TEST(WindowsProcessRules, IntegrityFromOpenAndTokenResults) {
    using Token = std::expected<std::uint32_t, std::uint32_t>;
    const TargetIntegrity denied{true, IntegrityLevel::unknown};
    EXPECT_EQ(process_integrity_outcome(OpenOutcome::access_denied, Token(0x3000)), denied);
    EXPECT_EQ(process_integrity_outcome(OpenOutcome::opened, std::unexpected(0x80070005u)), denied);
    EXPECT_EQ(process_integrity_outcome(OpenOutcome::opened, Token(0x2000)),
              (TargetIntegrity{false, IntegrityLevel::medium}));
    EXPECT_EQ(process_integrity_outcome(OpenOutcome::opened, Token(0x4000)),
              (TargetIntegrity{false, IntegrityLevel::system}));
    EXPECT_EQ(process_integrity_outcome(OpenOutcome::failed, Token(0x2000)),
              std::unexpected(AgentError::make(ErrorCode::TargetGone,
                                               "Hedef uygulama kapandı. Uygulamayı yeniden açıp tekrar seçin.")));
    EXPECT_EQ(process_integrity_outcome(OpenOutcome::opened, std::unexpected(0x80070006u)),
              std::unexpected(AgentError::make(ErrorCode::Backend, "Windows hatası (0x80070006).")));
}

}  // namespace
