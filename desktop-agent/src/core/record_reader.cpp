#include "core/record_reader.h"

namespace helvo::agent::reader {

namespace {

constexpr typed_json::Dialect request = typed_json::Dialect::request;

// Stores a checked scalar of a request value into `out`, or gives the refusal.
template <class T, class U>
Refusal store(typed_json::Checked<U> (*check)(const typed_json::Node&, typed_json::Dialect),
              const nlohmann::json& value, T& out) {
    auto checked = check(typed_json::shallow_node(value), request);
    if (!checked) return std::move(checked.error().message);
    out = std::move(*checked);
    return std::nullopt;
}

// The same for a field that null leaves absent.
template <class T, class U>
Refusal store_optional(typed_json::Checked<U> (*check)(const typed_json::Node&, typed_json::Dialect),
                       const nlohmann::json& value, std::optional<T>& out) {
    if (value.is_null()) {
        out.reset();
        return std::nullopt;
    }
    T one{};
    if (auto refused = store(check, value, one)) return refused;
    out = std::move(one);
    return std::nullopt;
}

}  // namespace

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
    return typed_json::invalid_type(typed_json::found_text(value, request), expected);
}

std::string invalid_value(const nlohmann::json& value, std::string_view expected) {
    return typed_json::invalid_value(typed_json::found_text(value, request), expected);
}

Refusal match_name(std::string_view name, std::span<const std::string_view> names, std::size_t& index) {
    auto matched = typed_json::match_name(name, names);
    if (!matched) return std::move(matched.error());
    index = *matched;
    return std::nullopt;
}

Refusal read_record(const nlohmann::json& value, std::string_view record_name, std::span<const Field> fields,
                    bool pass_over_unknown) {
    const typed_json::RecordRules rules{
        .name = record_name,
        .dialect = request,
        .unknown = pass_over_unknown ? typed_json::UnknownMembers::skip : typed_json::UnknownMembers::refuse,
    };
    auto status = typed_json::read_fields(value, fields, rules,
                                          [](const Field& field, const nlohmann::json& member) -> typed_json::Status {
                                              if (auto refused = field.read(member))
                                                  return std::unexpected(typed_json::Failure{std::move(*refused)});
                                              return {};
                                          });
    if (!status) return std::move(status.error().message);
    return std::nullopt;
}

Refusal read_text(const nlohmann::json& value, std::string& out) { return store(typed_json::string_value, value, out); }

Refusal read_opt_text(const nlohmann::json& value, std::optional<std::string>& out) {
    return store_optional(typed_json::string_value, value, out);
}

Refusal read_text_list(const nlohmann::json& value, std::vector<std::string>& out) {
    return read_list(value, out, [](const nlohmann::json& item, std::string& one) { return read_text(item, one); });
}

Refusal read_flag(const nlohmann::json& value, bool& out) { return store(typed_json::bool_value, value, out); }

Refusal read_opt_flag(const nlohmann::json& value, std::optional<bool>& out) {
    return store_optional(typed_json::bool_value, value, out);
}

Refusal read_opt_u32(const nlohmann::json& value, std::optional<uint32_t>& out) {
    return store_optional(typed_json::u32_value, value, out);
}

Refusal read_opt_u64(const nlohmann::json& value, std::optional<uint64_t>& out) {
    return store_optional(typed_json::u64_value, value, out);
}

Refusal read_i32(const nlohmann::json& value, int32_t& out) { return store(typed_json::i32_value, value, out); }

Refusal read_f64(const nlohmann::json& value, double& out) { return store(typed_json::f64_value, value, out); }

}  // namespace helvo::agent::reader
