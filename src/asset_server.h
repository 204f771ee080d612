#pragma once
// How the window host answers a request for the embedded page: the lookup chain that lets every route of the
// page end at index.html, the content type, and the content security policy header on HTML.
//
// Threading: pure functions over a read-only table; callable from any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"
#include "asset_table.h"

namespace helvo {

struct AssetResponse {
    std::string path;  // the asset that was served
    std::string content_type;
    std::optional<std::string> content_policy;  // only on HTML
    std::vector<std::uint8_t> body;
};

// The content type from the leading bytes when they identify a known binary format, else from the extension;
// an ".svg" path always takes the extension's type.
std::string content_type_for(std::string_view path, std::span<const std::uint8_t> bytes);

// Serves `request_path` (the path of the request, with or without its leading "/"): the path itself, then with
// ".html", then with "/index.html", then "/index.html". Nothing only when even "/index.html" is missing.
std::optional<AssetResponse> serve_asset(const AssetTable& table, const ContentPolicy& policy,
                                         std::string_view request_path);

}  // namespace helvo
