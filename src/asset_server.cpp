#include "asset_server.h"

#include <array>
#include <cstring>

namespace helvo {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<int> magic, std::size_t offset = 0) {
    if (bytes.size() < offset + magic.size()) return false;
    std::size_t i = offset;
    for (int b : magic) {
        if (bytes[i++] != static_cast<std::uint8_t>(b)) return false;
    }
    return true;
}

std::optional<std::string_view> sniff(std::span<const std::uint8_t> b) {
    if (starts_with(b, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return "image/png";
    if (starts_with(b, {0xFF, 0xD8, 0xFF})) return "image/jpeg";
    if (starts_with(b, {'G', 'I', 'F', '8'})) return "image/gif";
    if (starts_with(b, {'R', 'I', 'F', 'F'}) && starts_with(b, {'W', 'E', 'B', 'P'}, 8)) return "image/webp";
    if (starts_with(b, {'R', 'I', 'F', 'F'}) && starts_with(b, {'W', 'A', 'V', 'E'}, 8)) return "audio/x-wav";
    if (starts_with(b, {0x00, 0x00, 0x01, 0x00})) return "image/vnd.microsoft.icon";
    if (starts_with(b, {'I', 'D', '3'})) return "audio/mpeg";
    // An MP3 without a tag starts with a frame sync: eleven set bits, then a layer that is not "reserved".
    if (b.size() >= 2 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x06) != 0) return "audio/mpeg";
    if (starts_with(b, {'O', 'g', 'g', 'S'})) return "audio/ogg";
    if (starts_with(b, {'w', 'O', 'F', '2'})) return "font/woff2";
    if (starts_with(b, {'w', 'O', 'F', 'F'})) return "font/woff";
    if (starts_with(b, {'%', 'P', 'D', 'F'})) return "application/pdf";
    return std::nullopt;
}

std::string_view dotted_extension_of(std::string_view path) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return path.substr(dot);
}

std::string_view type_from_extension(std::string_view ext) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".ico", "image/vnd.microsoft.icon"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".mp3", "audio/mpeg"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".txt", "text/plain"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".wasm", "application/wasm"},
    }};
    for (const auto& [e, type] : types) {
        if (e == ext) return type;
    }
    return "application/octet-stream";
}

}  // namespace

std::string content_type_for(std::string_view path, std::span<const std::uint8_t> bytes) {
    std::string_view ext = dotted_extension_of(path);
    if (ext == ".svg") return std::string(type_from_extension(ext));
    if (auto sniffed = sniff(bytes)) return std::string(*sniffed);
    return std::string(type_from_extension(ext));
}

std::optional<AssetResponse> serve_asset(const AssetTable& table, const ContentPolicy& policy,
                                         std::string_view request_path) {
    if (!request_path.empty() && request_path.front() == '/') request_path.remove_prefix(1);
    std::string name = request_path.empty() ? std::string("index.html") : std::string(request_path);
    std::string lookup = "/" + name;

    const std::array candidates = {lookup, lookup + ".html", lookup + "/index.html", std::string("/index.html")};
    for (const std::string& candidate : candidates) {
        auto bytes = table.get_asset(candidate);
        if (!bytes) continue;
        AssetResponse response;
        response.path = candidate;
        response.content_type = content_type_for(candidate, *bytes);
        if (response.content_type == "text/html") {
            response.content_policy = content_policy_text(add_policy_hashes(policy, table.policy_hashes(candidate)));
        }
        response.body = std::move(*bytes);
        return response;
    }
    return std::nullopt;
}

}  // namespace helvo
