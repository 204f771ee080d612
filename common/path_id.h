#pragma once
// The one check for an id that becomes a folder or file name (user, patient, run, package ids): not empty, no "/",
// "\", NUL or other control characters, and not "." or "..". Refused ids change nothing; the caller answers with
// the error text. Checks with stricter rules of their own (package ids, patient ids) run in addition to this one.
// Pure; safe from any thread.

#include <expected>
#include <string>
#include <string_view>

namespace helvo {

bool is_path_safe_id(std::string_view id);

// Nothing, or "Geçersiz kimlik: {id}".
std::expected<void, std::string> check_path_id(std::string_view id);

}  // namespace helvo
