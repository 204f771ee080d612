#pragma once
// Reading a command's arguments out of the page's JSON object: each argument by its exact key, converted to its
// kind, in the command's order; the first that cannot be read is the call's answer.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "invoke_call.h"

namespace helvo::commands {

enum class ArgKind {
    text,
    opt_text,
    path,  // text naming a file or folder: a NUL in it refuses the call (check_path_argument)
    opt_path,
    boolean,
    u32,
    i64,
    opt_u64,
    opt_count,
    opt_i64,
    json,
    opt_json,
    text_list,
    opt_text_list,
    record,
    opt_record,
    record_list,  // a JSON array of one named record
};

// Checks a named record more closely than its shape (object, or array of its fields in declared order). The
// service that owns the record supplies it; the text it returns is the reader's detail ("missing field `x`").
using RecordCheck = std::optional<std::string> (*)(const nlohmann::json& value);

struct ArgSpec {
    std::string_view key;
    ArgKind kind;
    std::string_view record = {};  // the record's name for the record kinds, as in "expected struct HbysAccount"
    RecordCheck check = nullptr;
};

// The arguments of one call after reading: each present value already has its kind, so the typed getters cannot
// fail; getters of optional kinds give no value for an absent or null argument.
class Args {
public:
    Args(std::span<const ArgSpec> specs, std::vector<std::optional<nlohmann::json>> values)
        : specs_(specs), values_(std::move(values)) {}

    std::string text(std::string_view key) const;
    std::optional<std::string> opt_text(std::string_view key) const;
    bool boolean(std::string_view key) const;
    std::uint32_t u32(std::string_view key) const;
    std::int64_t i64(std::string_view key) const;
    std::optional<std::uint64_t> opt_u64(std::string_view key) const;
    std::optional<std::size_t> opt_count(std::string_view key) const;
    std::optional<std::int64_t> opt_i64(std::string_view key) const;
    std::vector<std::string> text_list(std::string_view key) const;
    std::optional<std::vector<std::string>> opt_text_list(std::string_view key) const;
    // Kinds JSON and records: the value as the page sent it (null for a JSON argument given as null). The take
    // form moves it out.
    const nlohmann::json& value(std::string_view key) const;
    std::optional<nlohmann::json> opt_value(std::string_view key) const;
    nlohmann::json take(std::string_view key);
    // Wipes every text the arguments hold, however deep (a refused call's passwords and tokens).
    void wipe_texts();

private:
    const std::optional<nlohmann::json>& slot(std::string_view key) const;
    std::span<const ArgSpec> specs_;
    std::vector<std::optional<nlohmann::json>> values_;
};

// Reads every argument in order. The error is the whole argument error text
// "invalid args `{key}` for command `{cmd}`: {detail}", or for a path argument holding NUL the system's text
// "Invalid argument (os error 22)", as the file system would answer a path it cannot take.
// The values are moved out of the call's arguments: the call is answered, never read again, after this.
std::expected<Args, std::string> read_args(std::string_view cmd, std::span<const ArgSpec> specs, InvokeCall& call);

// The detail for one argument, or nothing when the value fits (null and absence handled by the caller).
std::optional<std::string> check_arg_value(const ArgSpec& spec, const nlohmann::json& value);

std::string arg_error_text(std::string_view key, std::string_view cmd, std::string_view detail);

}  // namespace helvo::commands
