#include "common/path_id.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "common/unicode.h"
#include "common/unicode_fold_icu.h"
#include "common/utf8.h"

namespace helvo {

namespace {

bool is_continuation_byte(unsigned char c) { return (c & 0xC0) == 0x80; }

// At most `limit` bytes of `text`, never ending inside a UTF-8 sequence, with "…" when something was cut.
std::string shown_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::size_t end = limit;
    while (end > 0 && is_continuation_byte(static_cast<unsigned char>(text[end]))) --end;
    return std::string(text.substr(0, end)) + "…";
}

// As shown_prefix, with each invisible character written as <U+200B>, so that an id refused for looking like
// another shows where it differs.
std::string shown_visibly(std::string_view text) {
    const std::string cut = shown_prefix(text, path_id_shown_bytes);
    std::string out;
    for (std::size_t pos = 0; pos < cut.size();) {
        const utf8::Step step = utf8::next(cut, pos);
        if (unicode::is_default_ignorable(step.code_point)) {
            out += fmt::format("<U+{:04X}>", static_cast<std::uint32_t>(step.code_point));
        } else {
            out.append(cut, pos, step.length);
        }
        pos += step.length;
    }
    return out;
}

}  // namespace

bool is_windows_device_name(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const auto starts_with = [&](std::string_view word) {
        return base.size() >= word.size() &&
               std::equal(word.begin(), word.end(), base.begin(), [&](char w, char c) { return w == lower(c); });
    };
    if (base.size() == 3) return starts_with("con") || starts_with("prn") || starts_with("aux") || starts_with("nul");
    // the console's input and output
    if (base.size() == 6 || base.size() == 7) return starts_with(base.size() == 6 ? "conin$" : "conout$");
    if (!starts_with("com") && !starts_with("lpt")) return false;
    const std::string_view number = base.substr(3);
    // a digit, or the superscript ones, twos and threes (U+00B9, U+00B2, U+00B3)
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\u00B9" || number == "\u00B2" ||
           number == "\u00B3";
}

bool is_path_safe_id(std::string_view id) {
    if (id.empty() || id.size() > path_id_max_bytes) return false;
    // Windows drops dots and blanks at the end of a name ("ayse." and "ayse " are "ayse"; "." and ".." lead out).
    if (id.back() == '.' || id.back() == ' ') return false;
    if (is_windows_device_name(id)) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const auto c = static_cast<unsigned char>(id[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
        // Characters Windows keeps out of file names: ":" names a drive ("C:x", "D:") or a file's stream, the others
        // are wildcards and the shell's marks.
        if (c == ':' || c == '*' || c == '?' || c == '|' || c == '<' || c == '>' || c == '"') return false;
        // C1 control characters U+0080..U+009F, encoded as C2 80..C2 9F.
        if (c == 0xC2 && i + 1 < id.size() && static_cast<unsigned char>(id[i + 1]) < 0xA0) return false;
    }
    return true;
}

std::expected<void, std::string> check_path_id(std::string_view id) {
    if (is_path_safe_id(id)) return {};
    return std::unexpected("Geçersiz kimlik: " + shown_prefix(id, path_id_shown_bytes));
}

bool is_user_id(std::string_view id) {
    if (!is_path_safe_id(id)) return false;
    if (unicode::trim_white_space(id).size() != id.size()) return false;
    // The names the program's own files take where a user's id would stand.
    static constexpr std::string_view kept[] = {"default"};
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::string_view name : kept) {
        if (std::equal(id.begin(), id.end(), name.begin(), name.end(), [&](char a, char b) { return lower(a) == b; }))
            return false;
    }
    return true;
}

std::expected<void, std::string> check_user_id(std::string_view id, std::span<const std::string> stored) {
    if (!is_user_id(id)) return std::unexpected("Geçersiz kimlik: " + shown_prefix(id, path_id_shown_bytes));
    if (std::ranges::find(stored, id) != stored.end()) return {};
    const std::string folded = unicode::look_alike_fold(id);
    for (const std::string& other : stored) {
        if (unicode::look_alike_fold(other) == folded) {
            return std::unexpected(
                "Bu kimlik, bu bilgisayardaki başka bir kullanıcının kimliğine çok benziyor; veriler karışmasın diye "
                "kabul edilmedi: " +
                shown_visibly(id));
        }
    }
    return {};
}

std::string shown_id(std::string_view id) {
    if (id.size() <= path_id_max_bytes) return std::string(id);
    return shown_prefix(id, path_id_shown_bytes);
}

std::expected<void, std::string> check_path_argument(std::string_view path) {
    if (path.find('\0') == std::string_view::npos) return {};
    const std::error_code invalid(EINVAL, std::generic_category());
    return std::unexpected(fmt::format("{} (os error {})", invalid.message(), invalid.value()));
}

}  // namespace helvo
