#include "core/protocol.h"

#include <array>

#include "common/json.h"

namespace helvo::agent {

namespace {

constexpr std::string_view unwritable_line =
    "{\"id\":null,\"type\":\"error\",\"payload\":{\"code\":\"INTERNAL\",\"message\":\"Yanıt yazılamadı.\"}}\n";

}  // namespace

namespace {

// The request in a line's value, or the error to answer with.
InputLine read_request_value(nlohmann::json value) {
    std::optional<std::string> error_id;
    bool drive_stop = false;
    if (value.is_object()) {
        const auto id = value.find("id");
        if (id != value.end() && id->is_string()) error_id = id->get<std::string>();
        const auto type = value.find("type");
        drive_stop = type != value.end() && type->is_string() && type->get_ref<const std::string&>() == "drive.stop";
    }
    const auto bad = [&]() -> InputLine {
        return {std::unexpected(RequestLineError{AgentError::make(ErrorCode::BadRequest, bad_envelope_message),
                                                 std::move(error_id)}),
                drive_stop};
    };
    Request request;
    if (value.is_object()) {
        const auto id = value.find("id");
        const auto type = value.find("type");
        if (id == value.end() || !id->is_string() || type == value.end() || !type->is_string()) return bad();
        request.id = std::move(id->get_ref<std::string&>());
        request.type = std::move(type->get_ref<std::string&>());
        const auto payload = value.find("payload");
        if (payload != value.end()) request.payload = std::move(*payload);
    } else if (value.is_array()) {
        if (value.size() < 2 || value.size() > 3) return bad();
        if (!value[0].is_string() || !value[1].is_string()) return bad();
        request.id = std::move(value[0].get_ref<std::string&>());
        request.type = std::move(value[1].get_ref<std::string&>());
        if (value.size() == 3) request.payload = std::move(value[2]);
    } else {
        return bad();
    }
    return {std::move(request), drive_stop};
}

}  // namespace

InputLine read_input_line(std::string_view line) {
    const json::ReadOptions options{.max_depth = request_max_depth, .duplicate_keys = json::DuplicateKeys::last_wins};
    auto value = json::parse(line, options);
    if (value) return read_request_value(std::move(*value));
    RequestLineError refused{AgentError::make(ErrorCode::BadRequest, not_json_line_message), {}};
    bool drive_stop = false;
    // A request refused for its depth alone is still answered under its own id, and a stop in it still stops.
    if (value.error().message == json::recursion_limit_message) {
        if (auto cut = json::parse_cut_at_depth(line, options)) {
            InputLine read = read_request_value(std::move(*cut));
            refused.id = read.request ? std::optional<std::string>(read.request->id) : read.request.error().id;
            drive_stop = read.drive_stop;
        }
    }
    return {std::unexpected(std::move(refused)), drive_stop};
}

std::expected<Request, RequestLineError> parse_request_line(std::string_view line) {
    return read_input_line(line).request;
}

nlohmann::json str_to_value(std::string_view text) { return nlohmann::json(std::string(text)); }

AgentMessage result_message(std::string_view id, nlohmann::json payload) {
    return {std::string(id), "result", std::move(payload)};
}

AgentMessage result_message_text(std::string_view id, std::string payload_text) {
    return {std::string(id), "result", nullptr, std::move(payload_text)};
}

AgentMessage error_message(const std::optional<std::string>& id, const AgentError& error) {
    std::string text;
    text.reserve(48 + error.message.size());
    text += "{\"code\":";
    (void)json::append_string_literal(text, error_code_str(error.code));
    text += ",\"message\":";
    if (!json::append_string_literal(text, error.message)) {
        // Not UTF-8: as a value, so that the writer answers with its fixed INTERNAL line.
        nlohmann::json payload = nlohmann::json::object();
        payload["code"] = std::string(error_code_str(error.code));
        payload["message"] = error.message;
        return {id, "error", std::move(payload)};
    }
    text += '}';
    return {id, "error", nullptr, std::move(text)};
}

AgentMessage event_message(std::string_view name, nlohmann::json payload) {
    return {std::nullopt, std::string(name), std::move(payload)};
}

namespace {

constexpr std::string_view line_end = "}\n";
// Payload texts up to this size are copied into the line; larger ones are written in place.
constexpr std::size_t whole_line_limit = 64 * 1024;

// The line up to its payload; false when the id or the type is not UTF-8.
bool append_line_head(std::string& line, const AgentMessage& message) {
    line += "{\"id\":";
    bool ok = true;
    if (message.id) {
        ok = json::append_string_literal(line, *message.id);
    } else {
        line += "null";
    }
    line += ",\"type\":";
    ok = ok && json::append_string_literal(line, message.type);
    line += ",\"payload\":";
    return ok;
}

}  // namespace

std::string serialize_message(const AgentMessage& message) {
    std::string line;
    line.reserve(128 + message.payload_text.size());
    bool ok = append_line_head(line, message);
    if (!message.payload_text.empty()) {
        line += message.payload_text;
    } else {
        ok = ok && json::append_compact(line, message.payload).has_value();
    }
    if (!ok) return std::string(unwritable_line);
    line += line_end;
    return line;
}

bool FileSink::write_all(std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
}

bool FileSink::flush() { return std::fflush(file_) == 0; }

MessageWriter::MessageWriter(std::unique_ptr<ByteSink> sink) : shared_(std::make_shared<Shared>()) {
    shared_->sink = std::move(sink);
}

bool MessageWriter::write_line(const AgentMessage& message) const {
    std::lock_guard lock(shared_->mutex);
    bool written = false;
    std::string& line = shared_->line;
    line.clear();
    if (message.payload_text.size() > whole_line_limit) {
        // A large payload written beforehand (a skeleton of thousands of elements) goes out in place, between the
        // head and the end of its line, instead of being copied into one line first.
        if (append_line_head(line, message)) {
            written = shared_->sink->write_all(line) && shared_->sink->write_all(message.payload_text) &&
                      shared_->sink->write_all(line_end);
        } else {
            written = shared_->sink->write_all(unwritable_line);
        }
    } else {
        // One line in the writer's own buffer, kept between lines: no allocation for the usual reply.
        bool ok = append_line_head(line, message);
        if (!message.payload_text.empty()) {
            line += message.payload_text;
        } else {
            ok = ok && json::append_compact(line, message.payload).has_value();
        }
        if (ok) {
            line += line_end;
            written = shared_->sink->write_all(line);
        } else {
            written = shared_->sink->write_all(unwritable_line);
        }
        // A rare large line does not keep its buffer.
        if (line.capacity() > 4 * whole_line_limit) std::string().swap(line);
    }
    const bool flushed = shared_->sink->flush();
    return written && flushed;
}

bool write_message(const MessageWriter& writer, AgentMessage message) { return writer.write_line(message); }

}  // namespace helvo::agent
