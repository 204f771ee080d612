#include "common/regex.h"

#include <fmt/format.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "common/utf8.h"

namespace helvo {

namespace {

// The subject as PCRE2 sees it: the caller's text when it is valid UTF-8, else a decoded copy.
class Subject {
public:
    explicit Subject(std::string_view text) {
        if (utf8::is_valid(text)) {
            view_ = text;
        } else {
            owned_ = utf8::decode_lossy(text);
            view_ = owned_;
        }
    }
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;
    std::string_view view() const { return view_; }

private:
    std::string owned_;
    std::string_view view_;
};

std::string pcre2_message(int code) {
    PCRE2_UCHAR buffer[256];
    if (pcre2_get_error_message(code, buffer, sizeof buffer) < 0) return fmt::format("PCRE2 hata kodu {}", code);
    return reinterpret_cast<const char*>(buffer);
}

// Match data is per thread and grows to the largest group count seen, so a search allocates nothing.
class MatchDataCache {
public:
    ~MatchDataCache() {
        if (data_) pcre2_match_data_free(data_);
    }
    pcre2_match_data* get(std::uint32_t pairs) {
        if (!data_ || pairs_ < pairs) {
            if (data_) pcre2_match_data_free(data_);
            data_ = pcre2_match_data_create(pairs, nullptr);
            pairs_ = data_ ? pairs : 0;
        }
        return data_;
    }

private:
    pcre2_match_data* data_ = nullptr;
    std::uint32_t pairs_ = 0;
};

thread_local MatchDataCache match_data_cache;

std::size_t next_char(std::string_view s, std::size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    return i;
}

}  // namespace

struct Regex::Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    std::string pattern;
    std::uint32_t captures = 0;

    ~Compiled() {
        if (context) pcre2_match_context_free(context);
        if (code) pcre2_code_free(code);
    }

    // Calls on_match(ovector) for every non-overlapping match until it answers false. Empty matches follow the
    // usual rule: after an empty match the next search may not match empty at the same place.
    template <class OnMatch>
    std::expected<void, RegexError> each_match(std::string_view subject, OnMatch&& on_match) const {
        pcre2_match_data* data = match_data_cache.get(captures + 1);
        if (!data) return std::unexpected(RegexError{"Düzenli ifade için bellek ayrılamadı"});
        const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
        std::size_t offset = 0;
        std::uint32_t flags = PCRE2_NO_UTF_CHECK;
        while (offset <= subject.size()) {
            const int rc = pcre2_match(code, bytes, subject.size(), offset, flags, data, context);
            if (rc == PCRE2_ERROR_NOMATCH) {
                if (flags & PCRE2_NOTEMPTY_ATSTART) {
                    offset = next_char(subject, offset);
                    flags = PCRE2_NO_UTF_CHECK;
                    continue;
                }
                return {};
            }
            if (rc < 0) {
                return std::unexpected(RegexError{fmt::format("Düzenli ifade eşleştirilemedi: {}", pcre2_message(rc))});
            }
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
            if (ov[1] < ov[0]) {
                // Only \K inside a look-ahead can do this; no pattern of ours uses it.
                return std::unexpected(RegexError{"Düzenli ifade eşleştirilemedi: eşleşme sonu başından önce"});
            }
            if (!on_match(ov)) return {};
            offset = ov[1];
            flags =
                ov[0] == ov[1] ? (PCRE2_NO_UTF_CHECK | PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : PCRE2_NO_UTF_CHECK;
        }
        return {};
    }

    RegexMatch to_match(std::string_view subject, const PCRE2_SIZE* ov) const {
        RegexMatch m;
        m.start = ov[0];
        m.end = ov[1];
        m.groups.reserve(captures + 1);
        for (std::uint32_t g = 0; g <= captures; ++g) {
            if (ov[2 * g] == PCRE2_UNSET) {
                m.groups.emplace_back(std::nullopt);
            } else {
                m.groups.emplace_back(std::string(subject.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])));
            }
        }
        return m;
    }
};

std::expected<Regex, RegexError> Regex::compile(std::string_view pattern, const RegexOptions& options) {
    std::uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY;
    if (options.caseless) flags |= PCRE2_CASELESS;
    if (options.multiline) flags |= PCRE2_MULTILINE;
    if (options.dot_all) flags |= PCRE2_DOTALL;

    int error = 0;
    PCRE2_SIZE error_offset = 0;
    auto compiled = std::make_shared<Compiled>();
    compiled->pattern = std::string(pattern);
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &error,
                                   &error_offset, nullptr);
    if (!compiled->code) {
        return std::unexpected(
            RegexError{fmt::format("Geçersiz düzenli ifade ({}. baytta): {}", error_offset, pcre2_message(error))});
    }
    // Without JIT support (or on failure) the interpreter runs the same pattern, only slower.
    (void)pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
    pcre2_pattern_info(compiled->code, PCRE2_INFO_CAPTURECOUNT, &compiled->captures);

    compiled->context = pcre2_match_context_create(nullptr);
    if (!compiled->context) return std::unexpected(RegexError{"Düzenli ifade için bellek ayrılamadı"});
    pcre2_set_match_limit(compiled->context, options.match_limit);
    pcre2_set_depth_limit(compiled->context, options.depth_limit);
    pcre2_set_heap_limit(compiled->context, options.heap_limit_kib);
    return Regex(std::move(compiled));
}

std::size_t Regex::capture_count() const { return compiled_->captures; }

const std::string& Regex::pattern() const { return compiled_->pattern; }

std::optional<std::size_t> Regex::group_number(std::string_view name) const {
    const std::string owned(name);
    const int n = pcre2_substring_number_from_name(compiled_->code, reinterpret_cast<PCRE2_SPTR>(owned.c_str()));
    if (n <= 0) return std::nullopt;
    return static_cast<std::size_t>(n);
}

std::expected<bool, RegexError> Regex::is_match(std::string_view text) const {
    Subject subject(text);
    bool found = false;
    auto done = compiled_->each_match(subject.view(), [&](const PCRE2_SIZE*) {
        found = true;
        return false;
    });
    if (!done) return std::unexpected(done.error());
    return found;
}

std::expected<std::optional<RegexMatch>, RegexError> Regex::find(std::string_view text) const {
    Subject subject(text);
    std::optional<RegexMatch> first;
    auto done = compiled_->each_match(subject.view(), [&](const PCRE2_SIZE* ov) {
        first = compiled_->to_match(subject.view(), ov);
        return false;
    });
    if (!done) return std::unexpected(done.error());
    return first;
}

std::expected<std::vector<RegexMatch>, RegexError> Regex::find_all(std::string_view text) const {
    Subject subject(text);
    std::vector<RegexMatch> all;
    auto done = compiled_->each_match(subject.view(), [&](const PCRE2_SIZE* ov) {
        all.push_back(compiled_->to_match(subject.view(), ov));
        return true;
    });
    if (!done) return std::unexpected(done.error());
    return all;
}

namespace {

// A replacement text split into literal pieces and group references.
struct ReplacementPiece {
    std::string literal;
    int group = -1;  // -1: literal; otherwise the group to insert (may be out of range: inserts nothing)
};

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

int group_for_name(const pcre2_code* code, std::uint32_t captures, std::string_view name) {
    const bool numeric = !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
    if (numeric) {
        if (name.size() > 9) return static_cast<int>(captures) + 1;  // surely beyond the last group
        return std::stoi(std::string(name));
    }
    const std::string owned(name);
    const int n = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(owned.c_str()));
    return n < 0 ? static_cast<int>(captures) + 1 : n;
}

std::vector<ReplacementPiece> parse_replacement(const pcre2_code* code, std::uint32_t captures, std::string_view text) {
    std::vector<ReplacementPiece> pieces;
    std::string literal;
    const auto flush = [&] {
        if (!literal.empty()) pieces.push_back({std::move(literal), -1});
        literal.clear();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '$' || i + 1 >= text.size()) {
            literal.push_back(c);
            ++i;
            continue;
        }
        if (text[i + 1] == '$') {
            literal.push_back('$');
            i += 2;
            continue;
        }
        if (text[i + 1] == '{') {
            const std::size_t close = text.find('}', i + 2);
            if (close == std::string_view::npos || close == i + 2) {
                literal.push_back('$');
                ++i;
                continue;
            }
            flush();
            pieces.push_back({{}, group_for_name(code, captures, text.substr(i + 2, close - i - 2))});
            i = close + 1;
            continue;
        }
        std::size_t end = i + 1;
        while (end < text.size() && is_name_char(text[end])) ++end;
        if (end == i + 1) {
            literal.push_back('$');
            ++i;
            continue;
        }
        flush();
        pieces.push_back({{}, group_for_name(code, captures, text.substr(i + 1, end - i - 1))});
        i = end;
    }
    flush();
    return pieces;
}

}  // namespace

std::expected<std::string, RegexError> Regex::replace_all(std::string_view text, std::string_view replacement) const {
    Subject subject(text);
    const std::string_view s = subject.view();
    const auto pieces = parse_replacement(compiled_->code, compiled_->captures, replacement);
    std::string out;
    std::size_t copied = 0;
    bool any = false;
    auto done = compiled_->each_match(s, [&](const PCRE2_SIZE* ov) {
        if (!any) {
            out.reserve(s.size() + 32);
            any = true;
        }
        out.append(s.substr(copied, ov[0] - copied));
        for (const auto& piece : pieces) {
            if (piece.group < 0) {
                out += piece.literal;
            } else if (static_cast<std::uint32_t>(piece.group) <= compiled_->captures &&
                       ov[2 * piece.group] != PCRE2_UNSET) {
                out.append(s.substr(ov[2 * piece.group], ov[2 * piece.group + 1] - ov[2 * piece.group]));
            }
        }
        copied = ov[1];
        return true;
    });
    if (!done) return std::unexpected(done.error());
    if (!any) return std::string(s);
    out.append(s.substr(copied));
    return out;
}

}  // namespace helvo
