#pragma once
// The decisions behind the process operations: what an open, exit-code or token result means for "is it alive"
// and "at which integrity level does it run". The Win32 calls themselves live in the platform layer, which feeds
// their outcomes here; the desktop event thread's process-end test uses the same alive rule.

#include <cstdint>
#include <expected>
#include <optional>

#include "core/records.h"
#include "core/errors.h"

namespace helvo::agent::win {

// Exit code of a process that has not ended yet.
inline constexpr std::uint32_t still_active_exit_code = 259;

// How OpenProcess went.
enum class OpenOutcome : std::uint8_t { opened, access_denied, failed };

// Alive when the process could not be opened for lack of rights (it exists), or when it was opened and its exit
// code is unreadable (none) or still active.
bool process_alive_outcome(OpenOutcome open, std::optional<std::uint32_t> exit_code);

// Level of a mandatory-label RID: below 0x2000 low, then medium, high (from 0x3000), system (from 0x4000).
IntegrityLevel integrity_from_rid(std::uint32_t rid);

// The integrity of a process from the open result and the token read (its RID, or the failure in HRESULT form;
// ignored unless the process was opened): denied access at either step is level unknown with tokenAccessDenied,
// a process that cannot be opened otherwise TARGET_GONE, a token failure the mapped Win32 error.
std::expected<TargetIntegrity, AgentError> process_integrity_outcome(
    OpenOutcome open, const std::expected<std::uint32_t, std::uint32_t>& token_rid);

}  // namespace helvo::agent::win
