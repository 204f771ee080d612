#include "backend/windows/logic/process_rules.h"

#include "backend/windows/logic/errors.h"
#include "core/target_checks.h"

namespace helvo::agent::win {

bool process_alive_outcome(OpenOutcome open, std::optional<std::uint32_t> exit_code) {
    switch (open) {
        case OpenOutcome::access_denied: return true;
        case OpenOutcome::failed: return false;
        case OpenOutcome::opened: return !exit_code || *exit_code == still_active_exit_code;
    }
    return false;
}

IntegrityLevel integrity_from_rid(std::uint32_t rid) {
    if (rid < 0x2000) return IntegrityLevel::low;
    if (rid < 0x3000) return IntegrityLevel::medium;
    if (rid < 0x4000) return IntegrityLevel::high;
    return IntegrityLevel::system;
}

std::expected<TargetIntegrity, AgentError> process_integrity_outcome(
    OpenOutcome open, const std::expected<std::uint32_t, std::uint32_t>& token_rid) {
    const TargetIntegrity denied{true, IntegrityLevel::unknown};
    if (open == OpenOutcome::access_denied) return denied;
    if (open == OpenOutcome::failed) return std::unexpected(target_gone_error());
    if (!token_rid) {
        if (token_rid.error() == hresult_access_denied) return denied;
        return std::unexpected(map_win32_error(token_rid.error()));
    }
    return TargetIntegrity{false, integrity_from_rid(*token_rid)};
}

}  // namespace helvo::agent::win
