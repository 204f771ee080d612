#include "common/json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "common/utf8.h"

namespace helvo::json {

TextPosition position_after(std::string_view text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    TextPosition pos;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++pos.line;
            line_start = i + 1;
        }
    }
    pos.column = offset - line_start;
    return pos;
}

std::string ReadError::describe() const {
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

namespace {

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<double> parse_double(std::string_view text) {
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && ptr == text.data() + text.size()) return v;
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports both overflow and underflow this way; strtod tells them apart.
        std::string copy(text);
        const double r = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(r)) return std::nullopt;
        return r;
    }
    return std::nullopt;
}

// One recursive-descent reader driving a sink. The sink builds the result; it returns an error text (non-empty)
// to stop the read at the current place.
template <class Sink>
class Reader {
public:
    // `cut_too_deep`: an array or object past the depth limit is checked to its end and given to the sink as null,
    // instead of failing the read.
    Reader(std::string_view text, const ReadOptions& options, Sink& sink, bool cut_too_deep = false)
        : t_(text), opt_(options), sink_(sink), cut_too_deep_(cut_too_deep) {}

    std::optional<ReadError> run() {
        skip_ws();
        if (!value()) return error_;
        skip_ws();
        if (p_ < t_.size()) {
            fail_at_byte("trailing characters");
            return error_;
        }
        return std::nullopt;
    }

private:
    std::string_view t_;
    const ReadOptions& opt_;
    Sink& sink_;
    const bool cut_too_deep_;
    std::size_t p_ = 0;
    std::size_t depth_ = 0;
    std::optional<ReadError> error_;

    void skip_ws() {
        while (p_ < t_.size() && is_ws(t_[p_])) ++p_;
    }

    bool fail_at(std::string message, std::size_t consumed) {
        if (consumed > t_.size()) consumed = t_.size();
        const TextPosition pos = position_after(t_, consumed);
        error_ = ReadError{std::move(message), consumed, pos.line, pos.column};
        return false;
    }
    // The byte at p_ is the problem: report it at its own column.
    bool fail_at_byte(std::string message) { return fail_at(std::move(message), p_ + 1); }
    bool fail_eof(const char* what) { return fail_at(std::string("EOF while parsing ") + what, t_.size()); }
    bool sink_result(std::string message, std::size_t consumed) {
        if (message.empty()) return true;
        return fail_at(std::move(message), consumed);
    }

    bool value() {
        if (p_ >= t_.size()) return fail_eof("a value");
        const char c = t_[p_];
        switch (c) {
            case '{':
            case '[':
                if (cut_too_deep_ && depth_ >= opt_.max_depth) return skip_too_deep();
                return c == '{' ? object() : array();
            case '"': {
                const std::size_t begin = p_;
                std::string s;
                if (!string(s)) return false;
                return sink_result(sink_.string(std::move(s), begin, p_), p_);
            }
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default:
                if (c == '-' || is_digit(c)) return number();
                return fail_at_byte("expected value");
        }
    }

    bool literal(std::string_view word) {
        const std::size_t begin = p_;
        if (!scan_literal(word)) return false;
        if (word == "null") return sink_result(sink_.null(begin, p_), p_);
        return sink_result(sink_.boolean(word == "true", begin, p_), p_);
    }

    bool scan_literal(std::string_view word) {
        for (char expected : word) {
            if (p_ >= t_.size()) return fail_eof("a value");
            if (t_[p_] != expected) return fail_at_byte("expected ident");
            ++p_;
        }
        return true;
    }

    bool number() {
        const std::size_t begin = p_;
        bool integer_form = true;
        if (!scan_number(integer_form)) return false;
        return sink_result(sink_.number(t_.substr(begin, p_ - begin), integer_form, begin, p_), p_);
    }

    // Reads a number at p_; `integer_form` false when it has a fraction or an exponent.
    bool scan_number(bool& integer_form) {
        if (t_[p_] == '-') ++p_;
        if (p_ >= t_.size()) return fail_eof("a value");
        if (t_[p_] == '0') {
            ++p_;
            if (p_ < t_.size() && is_digit(t_[p_])) return fail_at_byte("invalid number");
        } else if (is_digit(t_[p_])) {
            while (p_ < t_.size() && is_digit(t_[p_])) ++p_;
        } else {
            return fail_at_byte("invalid number");
        }
        if (p_ < t_.size() && t_[p_] == '.') {
            integer_form = false;
            ++p_;
            if (p_ >= t_.size()) return fail_eof("a value");
            if (!is_digit(t_[p_])) return fail_at_byte("invalid number");
            while (p_ < t_.size() && is_digit(t_[p_])) ++p_;
        }
        if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
            integer_form = false;
            ++p_;
            if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
            if (p_ >= t_.size()) return fail_eof("a value");
            if (!is_digit(t_[p_])) return fail_at_byte("invalid number");
            while (p_ < t_.size() && is_digit(t_[p_])) ++p_;
        }
        return true;
    }

    // Reads a string literal at p_ (the opening quotation mark) into `out`.
    bool string(std::string& out) {
        ++p_;
        for (;;) {
            // Copy a run of plain bytes at once.
            const std::size_t run_start = p_;
            while (p_ < t_.size()) {
                const auto b = static_cast<unsigned char>(t_[p_]);
                if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) break;
                ++p_;
            }
            out.append(t_.substr(run_start, p_ - run_start));
            if (p_ >= t_.size()) return fail_eof("a string");
            const auto b = static_cast<unsigned char>(t_[p_]);
            if (b == '"') {
                ++p_;
                return true;
            }
            if (b < 0x20) return fail_at_byte("control character (\\u0000-\\u001F) found while parsing a string");
            if (b >= 0x80) {
                const utf8::Step s = utf8::next(t_, p_);
                const bool literal_fffd = s.length == 3 && t_.substr(p_, 3) == "\xEF\xBF\xBD";
                if (s.code_point == utf8::replacement_char && !literal_fffd)
                    return fail_at_byte("invalid unicode code point");
                out.append(t_.substr(p_, s.length));
                p_ += s.length;
                continue;
            }
            // A backslash escape.
            ++p_;
            if (p_ >= t_.size()) return fail_eof("a string");
            const char e = t_[p_];
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    ++p_;
                    int unit = 0;
                    if (!hex4(unit)) return false;
                    char32_t cp = static_cast<char32_t>(unit);
                    if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_at("lone trailing surrogate in hex escape", p_);
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        if (p_ >= t_.size() || (t_[p_] == '\\' && p_ + 1 >= t_.size())) return fail_eof("a string");
                        if (t_[p_] != '\\' || t_[p_ + 1] != 'u')
                            return fail_at("lone leading surrogate in hex escape", p_);
                        p_ += 2;
                        int low = 0;
                        if (!hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return fail_at("lone leading surrogate in hex escape", p_);
                        cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                             (static_cast<char32_t>(low) - 0xDC00);
                    }
                    utf8::append(out, cp);
                    continue;  // p_ already past the escape
                }
                default: return fail_at_byte("invalid escape");
            }
            ++p_;
        }
    }

    bool hex4(int& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            if (p_ >= t_.size()) return fail_eof("a string");
            const int h = hex_value(t_[p_]);
            if (h < 0) return fail_at_byte("invalid escape");
            unit = unit * 16 + h;
            ++p_;
        }
        return true;
    }

    // The array or object at p_ opens past the depth limit: it is read to its end as the rest is, without
    // recursion (an explicit stack of the brackets to close), and stands as null. Only repeated member names go
    // unnoticed inside it.
    bool skip_too_deep() {
        const std::size_t begin = p_;
        std::vector<char> closers;
        std::string scratch;
        const auto open = [&]() -> bool {
            closers.push_back(t_[p_] == '{' ? '}' : ']');
            ++p_;
            skip_ws();
            if (p_ >= t_.size()) return fail_eof(closers.back() == '}' ? "an object" : "a list");
            return true;
        };
        // A member's name and its colon, at p_; p_ is then at the value.
        const auto member_name = [&]() -> bool {
            if (t_[p_] != '"') return fail_at_byte("key must be a string");
            scratch.clear();
            if (!string(scratch)) return false;
            skip_ws();
            if (p_ >= t_.size()) return fail_eof("an object");
            if (t_[p_] != ':') return fail_at_byte("expected `:`");
            ++p_;
            skip_ws();
            return true;
        };
        // p_ is at the start of a value, or just after one when `value_done`; the first is the bracket at `begin`.
        bool value_done = false;
        do {
            if (!value_done) {
                if (p_ >= t_.size()) return fail_eof("a value");
                const char c = t_[p_];
                if (c == '{' || c == '[') {
                    if (!open()) return false;
                    if (t_[p_] == closers.back()) {
                        ++p_;
                        closers.pop_back();
                        value_done = true;
                    } else if (closers.back() == '}' && !member_name()) {
                        return false;
                    }
                    continue;
                }
                if (c == '"') {
                    scratch.clear();
                    if (!string(scratch)) return false;
                } else if (c == 't' || c == 'f' || c == 'n') {
                    if (!scan_literal(c == 't' ? "true" : c == 'f' ? "false" : "null")) return false;
                } else if (c == '-' || is_digit(c)) {
                    const std::size_t number_begin = p_;
                    bool integer_form = true;
                    if (!scan_number(integer_form)) return false;
                    if (!parse_double(t_.substr(number_begin, p_ - number_begin)))
                        return fail_at("number out of range", p_);
                } else {
                    return fail_at_byte("expected value");
                }
                value_done = true;
            }
            // After a value: the container closes, or a comma brings the next element or member.
            const bool in_object = closers.back() == '}';
            skip_ws();
            if (p_ >= t_.size()) return fail_eof(in_object ? "an object" : "a list");
            if (t_[p_] == closers.back()) {
                ++p_;
                closers.pop_back();
                continue;
            }
            if (t_[p_] != ',') return fail_at_byte(in_object ? "expected `,` or `}`" : "expected `,` or `]`");
            ++p_;
            skip_ws();
            if (p_ >= t_.size()) return fail_eof(in_object ? "an object" : "a value");
            if (t_[p_] == closers.back()) return fail_at_byte("trailing comma");
            if (in_object && !member_name()) return false;
            value_done = false;
        } while (!closers.empty());
        return sink_result(sink_.null(begin, p_), p_);
    }

    bool enter() {
        if (++depth_ > opt_.max_depth) return fail_at_byte(std::string(recursion_limit_message));
        return true;
    }

    bool array() {
        if (!enter()) return false;
        const std::size_t begin = p_;
        if (!sink_result(sink_.begin_array(begin), p_ + 1)) return false;
        ++p_;
        skip_ws();
        if (p_ >= t_.size()) return fail_eof("a list");
        if (t_[p_] != ']') {
            for (;;) {
                if (!value()) return false;
                skip_ws();
                if (p_ >= t_.size()) return fail_eof("a list");
                if (t_[p_] == ']') break;
                if (t_[p_] != ',') return fail_at_byte("expected `,` or `]`");
                ++p_;
                skip_ws();
                if (p_ >= t_.size()) return fail_eof("a value");
                if (t_[p_] == ']') return fail_at_byte("trailing comma");
            }
        }
        ++p_;
        --depth_;
        return sink_result(sink_.end_array(p_), p_);
    }

    bool object() {
        if (!enter()) return false;
        const std::size_t begin = p_;
        if (!sink_result(sink_.begin_object(begin), p_ + 1)) return false;
        ++p_;
        skip_ws();
        if (p_ >= t_.size()) return fail_eof("an object");
        if (t_[p_] != '}') {
            for (;;) {
                if (t_[p_] != '"') return fail_at_byte("key must be a string");
                const std::size_t key_begin = p_;
                std::string key;
                if (!string(key)) return false;
                if (!sink_result(sink_.key(std::move(key), key_begin, p_), p_)) return false;
                skip_ws();
                if (p_ >= t_.size()) return fail_eof("an object");
                if (t_[p_] != ':') return fail_at_byte("expected `:`");
                ++p_;
                skip_ws();
                if (!value()) return false;
                skip_ws();
                if (p_ >= t_.size()) return fail_eof("an object");
                if (t_[p_] == '}') break;
                if (t_[p_] != ',') return fail_at_byte("expected `,` or `}`");
                ++p_;
                skip_ws();
                if (p_ >= t_.size()) return fail_eof("an object");
                if (t_[p_] == '}') return fail_at_byte("trailing comma");
            }
        }
        ++p_;
        --depth_;
        return sink_result(sink_.end_object(p_), p_);
    }
};

std::string duplicate_message(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

// Builds an nlohmann value. Containers are filled in place through a stack of pointers; a parent never grows
// while one of its children is being filled, so the pointers stay valid.
template <class J>
class ValueSink {
public:
    explicit ValueSink(DuplicateKeys duplicates) : duplicates_(duplicates) {}
    J result;

    std::string null(std::size_t, std::size_t) { return place(J(nullptr)); }
    std::string boolean(bool v, std::size_t, std::size_t) { return place(J(v)); }
    std::string string(std::string&& s, std::size_t, std::size_t) { return place(J(std::move(s))); }
    std::string number(std::string_view text, bool integer_form, std::size_t, std::size_t) {
        if (integer_form) {
            // Non-negative integers are stored unsigned and negative ones signed, as nlohmann's own parser stores them:
            // readers of the values (u32 fields, counts) test for the unsigned kind first.
            if (text[0] != '-') {
                std::uint64_t u = 0;
                auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), u);
                if (ec == std::errc()) return place(J(u));
            } else {
                std::int64_t i = 0;
                auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
                if (ec == std::errc()) return place(J(i));
            }
        }
        const auto d = parse_double(text);
        if (!d) return "number out of range";
        return place(J(*d));
    }
    std::string begin_array(std::size_t) {
        J* slot = nullptr;
        if (auto err = slot_for_new(slot); !err.empty()) return err;
        *slot = J::array();
        stack_.push_back(slot);
        return {};
    }
    std::string end_array(std::size_t) {
        stack_.pop_back();
        return {};
    }
    std::string begin_object(std::size_t) {
        J* slot = nullptr;
        if (auto err = slot_for_new(slot); !err.empty()) return err;
        *slot = J::object();
        stack_.push_back(slot);
        return {};
    }
    std::string key(std::string&& k, std::size_t, std::size_t) {
        if (duplicates_ == DuplicateKeys::refuse && stack_.back()->contains(k)) return duplicate_message(k);
        key_ = std::move(k);
        return {};
    }
    std::string end_object(std::size_t) {
        stack_.pop_back();
        return {};
    }

private:
    DuplicateKeys duplicates_;
    std::vector<J*> stack_;
    std::string key_;

    std::string slot_for_new(J*& slot) {
        if (stack_.empty()) {
            slot = &result;
        } else if (stack_.back()->is_array()) {
            stack_.back()->push_back(J());
            slot = &stack_.back()->back();
        } else {
            slot = &(*stack_.back())[key_];  // last wins: an earlier value under this name is replaced
        }
        return {};
    }
    std::string place(J&& v) {
        J* slot = nullptr;
        slot_for_new(slot);
        *slot = std::move(v);
        return {};
    }
};

class TreeSink {
public:
    explicit TreeSink(DuplicateKeys duplicates) : duplicates_(duplicates) {}
    Node result;

    std::string null(std::size_t b, std::size_t e) { return leaf(Node::Kind::null, b, e); }
    std::string boolean(bool v, std::size_t b, std::size_t e) {
        leaf(Node::Kind::boolean, b, e);
        last_->boolean = v;
        return {};
    }
    std::string string(std::string&& s, std::size_t b, std::size_t e) {
        leaf(Node::Kind::string, b, e);
        last_->text = std::move(s);
        return {};
    }
    std::string number(std::string_view text, bool integer_form, std::size_t b, std::size_t e) {
        (void)integer_form;
        if (!parse_double(text)) return "number out of range";
        leaf(Node::Kind::number, b, e);
        last_->text = std::string(text);
        return {};
    }
    std::string begin_array(std::size_t b) {
        Node* n = new_node(Node::Kind::array, b);
        stack_.push_back(n);
        return {};
    }
    std::string end_array(std::size_t e) {
        stack_.back()->end = e;
        stack_.pop_back();
        return {};
    }
    std::string begin_object(std::size_t b) {
        Node* n = new_node(Node::Kind::object, b);
        stack_.push_back(n);
        return {};
    }
    std::string key(std::string&& k, std::size_t kb, std::size_t ke) {
        Node* obj = stack_.back();
        if (duplicates_ == DuplicateKeys::refuse) {
            for (const Member& m : obj->members) {
                if (m.key == k) return duplicate_message(k);
            }
        }
        Member m;
        m.key = std::move(k);
        m.key_begin = kb;
        m.key_end = ke;
        obj->members.push_back(std::move(m));
        return {};
    }
    std::string end_object(std::size_t e) {
        stack_.back()->end = e;
        stack_.pop_back();
        return {};
    }

private:
    DuplicateKeys duplicates_;
    std::vector<Node*> stack_;
    Node* last_ = nullptr;

    Node* new_node(Node::Kind kind, std::size_t b) {
        Node* n = nullptr;
        if (stack_.empty()) {
            n = &result;
        } else if (stack_.back()->is_array()) {
            n = &stack_.back()->items.emplace_back();
        } else {
            n = &stack_.back()->members.back().value.emplace_back();
        }
        n->kind = kind;
        n->begin = b;
        last_ = n;
        return n;
    }
    std::string leaf(Node::Kind kind, std::size_t b, std::size_t e) {
        Node* n = new_node(kind, b);
        n->end = e;
        return {};
    }
};

template <class J>
std::expected<J, ReadError> parse_value(std::string_view text, const ReadOptions& options) {
    ValueSink<J> sink(options.duplicate_keys);
    Reader<ValueSink<J>> reader(text, options, sink);
    if (auto err = reader.run()) return std::unexpected(std::move(*err));
    return std::move(sink.result);
}

}  // namespace

std::expected<Json, ReadError> parse(std::string_view text, const ReadOptions& options) {
    return parse_value<Json>(text, options);
}

std::expected<OrderedJson, ReadError> parse_ordered(std::string_view text, const ReadOptions& options) {
    return parse_value<OrderedJson>(text, options);
}

std::optional<Json> parse_cut_at_depth(std::string_view text, const ReadOptions& options) {
    ValueSink<Json> sink(options.duplicate_keys);
    Reader<ValueSink<Json>> reader(text, options, sink, true);
    if (reader.run()) return std::nullopt;
    return std::move(sink.result);
}

std::expected<Node, ReadError> parse_tree(std::string_view text, const ReadOptions& options) {
    TreeSink sink(options.duplicate_keys);
    Reader<TreeSink> reader(text, options, sink);
    if (auto err = reader.run()) return std::unexpected(std::move(*err));
    return std::move(sink.result);
}

// ---- Node

bool Node::is_integer_form() const { return kind == Kind::number && text.find_first_of(".eE") == std::string::npos; }

std::optional<std::uint64_t> Node::as_u64() const {
    if (!is_integer_form()) return std::nullopt;
    if (text == "-0") return 0;
    std::uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> Node::as_i64() const {
    if (!is_integer_form()) return std::nullopt;
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<double> Node::as_double() const {
    if (kind != Kind::number) return std::nullopt;
    return parse_double(text);
}

const Node* Node::find(std::string_view key) const {
    if (kind != Kind::object) return nullptr;
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        if (it->key == key) return &it->node();
    }
    return nullptr;
}

const Member* Node::first_duplicate() const {
    if (kind != Kind::object) return nullptr;
    for (std::size_t i = 1; i < members.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (members[j].key == members[i].key) return &members[i];
        }
    }
    return nullptr;
}

namespace {

template <class J>
J node_to(const Node& n) {
    switch (n.kind) {
        case Node::Kind::null: return J(nullptr);
        case Node::Kind::boolean: return J(n.boolean);
        case Node::Kind::string: return J(n.text);
        case Node::Kind::number:
            if (auto i = n.as_i64()) return J(*i);
            if (auto u = n.as_u64()) return J(*u);
            return J(n.as_double().value_or(0.0));
        case Node::Kind::array: {
            J a = J::array();
            for (const Node& item : n.items) a.push_back(node_to<J>(item));
            return a;
        }
        case Node::Kind::object: {
            J o = J::object();
            for (const Member& m : n.members) o[m.key] = node_to<J>(m.node());
            return o;
        }
    }
    return J();
}

}  // namespace

namespace {

// Depth-first over the containers only, with an explicit stack; stops once `stop_above` is passed.
template <class J>
std::size_t measure_depth(const J& value, std::size_t stop_above) {
    if (!value.is_structured()) return 0;
    std::vector<std::pair<const J*, std::size_t>> pending{{&value, 1}};
    std::size_t deepest = 0;
    while (!pending.empty()) {
        const auto [current, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        if (deepest > stop_above) return deepest;
        for (const auto& element : *current) {
            if (element.is_structured()) pending.emplace_back(&element, depth + 1);
        }
    }
    return deepest;
}

}  // namespace

std::size_t nesting_depth(const Json& value) { return measure_depth(value, SIZE_MAX); }
std::size_t nesting_depth(const OrderedJson& value) { return measure_depth(value, SIZE_MAX); }
bool nests_deeper_than(const Json& value, std::size_t max_depth) { return measure_depth(value, max_depth) > max_depth; }
bool nests_deeper_than(const OrderedJson& value, std::size_t max_depth) {
    return measure_depth(value, max_depth) > max_depth;
}

Json Node::to_json() const { return node_to<Json>(*this); }
OrderedJson Node::to_ordered_json() const { return node_to<OrderedJson>(*this); }

// ---- writing

std::string format_double(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    (void)ec;  // 64 bytes hold every double
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    std::string out;
    if (sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    // sci is "d[.ddd]e±XX": collect the digits and the exponent of the first one.
    const std::size_t e_pos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e_pos)) {
        if (c != '.') digits.push_back(c);
    }
    int exp10 = 0;
    std::string_view exp_text = sci.substr(e_pos + 1);
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);
    const int n = static_cast<int>(digits.size());
    const int point = exp10 + 1;  // digits before the decimal point
    if (point >= n && point <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(point - n), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out.push_back('.');
        out += digits.substr(static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out.push_back('e');
        out += std::to_string(point - 1);
    }
    return out;
}

bool append_string_literal(std::string& out, std::string_view s, bool lossy) {
    static constexpr char hex[] = "0123456789abcdef";
    // One pass checks the UTF-8 and writes the escapes; text that turns out ill-formed is taken back.
    const std::size_t mark = out.size();
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const utf8::Step step = utf8::next(s, i);
            if (step.code_point == utf8::replacement_char && s.substr(i, step.length) != "\xEF\xBF\xBD") {
                out.resize(mark);
                if (!lossy) return false;
                return append_string_literal(out, utf8::decode_lossy(s), false);
            }
            i += step.length;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out.append(s.substr(run, i - run));
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
        }
        ++i;
    }
    out.append(s.substr(run));
    out.push_back('"');
    return true;
}

namespace {

template <class J>
std::expected<void, std::string> write_value(std::string& out, const J& v, bool lossy) {
    using T = nlohmann::detail::value_t;
    switch (v.type()) {
        case T::null: out += "null"; return {};
        case T::boolean: out += v.template get<bool>() ? "true" : "false"; return {};
        case T::number_integer: out += std::to_string(v.template get<std::int64_t>()); return {};
        case T::number_unsigned: out += std::to_string(v.template get<std::uint64_t>()); return {};
        case T::number_float: out += format_double(v.template get<double>()); return {};
        case T::string:
            if (!append_string_literal(out, v.template get_ref<const std::string&>(), lossy)) {
                return std::unexpected(std::string("a string is not valid UTF-8"));
            }
            return {};
        case T::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& item : v) {
                if (!first) out.push_back(',');
                first = false;
                if (auto r = write_value(out, item, lossy); !r) return r;
            }
            out.push_back(']');
            return {};
        }
        case T::object: {
            out.push_back('{');
            bool first = true;
            for (auto it = v.begin(); it != v.end(); ++it) {
                if (!first) out.push_back(',');
                first = false;
                if (!append_string_literal(out, it.key(), lossy)) {
                    return std::unexpected(std::string("a member name is not valid UTF-8"));
                }
                out.push_back(':');
                if (auto r = write_value(out, it.value(), lossy); !r) return r;
            }
            out.push_back('}');
            return {};
        }
        case T::binary:
        case T::discarded:
            if (lossy) {
                out += "null";
                return {};
            }
            return std::unexpected(std::string("a value cannot be written as JSON"));
    }
    return {};
}

}  // namespace

std::expected<void, std::string> append_compact(std::string& out, const Json& value) {
    return write_value(out, value, false);
}
std::expected<void, std::string> append_compact(std::string& out, const OrderedJson& value) {
    return write_value(out, value, false);
}

std::expected<std::string, std::string> write_compact(const Json& value) {
    std::string out;
    if (auto r = append_compact(out, value); !r) return std::unexpected(r.error());
    return out;
}
std::expected<std::string, std::string> write_compact(const OrderedJson& value) {
    std::string out;
    if (auto r = append_compact(out, value); !r) return std::unexpected(r.error());
    return out;
}

std::string write_compact_lossy(const Json& value) {
    std::string out;
    (void)write_value(out, value, true);
    return out;
}
std::string write_compact_lossy(const OrderedJson& value) {
    std::string out;
    (void)write_value(out, value, true);
    return out;
}

}  // namespace helvo::json
