#include "common/path_id.h"

namespace helvo {

bool is_path_safe_id(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const auto c = static_cast<unsigned char>(id[i]);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    // C1 control characters U+0080..U+009F, encoded as C2 80..C2 9F.
    if (c == 0xC2 && i + 1 < id.size() && static_cast<unsigned char>(id[i + 1]) < 0xA0) return false;
  }
  return true;
}

std::expected<void, std::string> check_path_id(std::string_view id) {
  if (is_path_safe_id(id)) return {};
  return std::unexpected("Geçersiz kimlik: " + std::string(id));
}

}  // namespace helvo
