#include "app_context.h"

#include <algorithm>
#include <charconv>

namespace helvo {

namespace {

constexpr std::string_view dev_server = "http://127.0.0.1:5173";
constexpr std::string_view dev_socket = "ws://127.0.0.1:5173";

std::optional<unsigned> parse_number(std::string_view text) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_numeric(std::string_view id) {
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Dot-separated identifiers of ASCII letters, digits and "-", none empty; numeric ones in the pre-release part
// without leading zeros.
bool valid_identifiers(std::string_view text, bool pre_release) {
    while (true) {
        const auto dot = text.find('.');
        const std::string_view id = text.substr(0, dot);
        if (id.empty()) return false;
        for (char c : id) {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
        }
        if (pre_release && is_numeric(id) && id.size() > 1 && id[0] == '0') return false;
        if (dot == std::string_view::npos) return true;
        text.remove_prefix(dot + 1);
    }
}

int compare_pre_release(std::string_view a, std::string_view b) {
    // A release ranks above any pre-release of the same version.
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
    while (true) {
        const auto da = a.find('.'), db = b.find('.');
        const std::string_view ia = a.substr(0, da), ib = b.substr(0, db);
        const bool na = is_numeric(ia), nb = is_numeric(ib);
        int order = 0;
        if (na && nb) {
            order = ia.size() != ib.size() ? (ia.size() < ib.size() ? -1 : 1) : ia.compare(ib);
        } else if (na != nb) {
            order = na ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
        } else {
            order = ia.compare(ib);
        }
        if (order != 0) return order < 0 ? -1 : 1;
        if (da == std::string_view::npos || db == std::string_view::npos) {
            if (da == db) return 0;
            return da == std::string_view::npos ? -1 : 1;  // fewer identifiers rank lower
        }
        a.remove_prefix(da + 1);
        b.remove_prefix(db + 1);
    }
}

}  // namespace

int compare_semantic_versions(const SemanticVersion& a, const SemanticVersion& b) {
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
    return compare_pre_release(a.pre_release, b.pre_release);
}

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
    SemanticVersion v;
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        v.build = text.substr(plus + 1);
        if (!valid_identifiers(v.build, false)) return std::nullopt;
        text = text.substr(0, plus);
    }
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre_release = text.substr(dash + 1);
        if (!valid_identifiers(v.pre_release, true)) return std::nullopt;
        text = text.substr(0, dash);
    }
    auto dot1 = text.find('.');
    auto dot2 = dot1 == std::string_view::npos ? dot1 : text.find('.', dot1 + 1);
    if (dot2 == std::string_view::npos) return std::nullopt;
    auto major = parse_number(text.substr(0, dot1));
    auto minor = parse_number(text.substr(dot1 + 1, dot2 - dot1 - 1));
    auto patch = parse_number(text.substr(dot2 + 1));
    if (!major || !minor || !patch) return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

std::string content_policy_text(const ContentPolicy& policy) {
    std::string out;
    for (const CspDirective& directive : policy) {
        if (!out.empty()) out += "; ";
        out += directive.name;
        for (const std::string& source : directive.sources) {
            out += ' ';
            out += source;
        }
    }
    return out;
}

ContentPolicy add_policy_hashes(ContentPolicy policy, const std::vector<PolicyHash>& hashes) {
    for (const PolicyHash& hash : hashes) {
        std::string_view target = hash.kind == PolicyHash::Kind::script ? "script-src" : "style-src";
        for (CspDirective& directive : policy) {
            if (directive.name == target) directive.sources.push_back(hash.source);
        }
    }
    return policy;
}

ContentPolicy production_content_policy() {
    // The page's commands travel through the web view's message channel, not through a network origin, so
    // "connect-src" needs no command origin here. The configuration default of the cloud address and the page's
    // production address are one and the same constant, so it appears once.
    return {
        {"default-src", {"'self'"}},
        {"script-src", {"'self'"}},
        {"style-src", {"'self'", "'unsafe-inline'"}},
        {"img-src", {"'self'", "data:"}},
        {"font-src", {"'self'", "data:"}},
        {"connect-src", {"'self'", std::string(cloud_service_url)}},
        {"object-src", {"'none'"}},
        {"base-uri", {"'self'"}},
        {"form-action", {"'self'"}},
        {"frame-src", {"'none'"}},
    };
}

ContentPolicy development_content_policy() {
    ContentPolicy policy = production_content_policy();
    for (CspDirective& directive : policy) {
        if (directive.name == "script-src") directive.sources = {"'self'", "'unsafe-inline'"};
        if (directive.name == "connect-src") {
            directive.sources.emplace_back(dev_server);
            directive.sources.emplace_back(dev_socket);
        }
    }
    return policy;
}

AppContext generate_context(const AssetTable& assets) {
    WindowSettings main_window;
    main_window.label = std::string(main_window_label);
    main_window.url = "index.html";
    main_window.title = "Helvo";
    main_window.size = {1200, 800};
    main_window.min_size = WindowSize{900, 600};

    // The version text is a constant of this file; it always parses.
    SemanticVersion version = parse_semantic_version("0.8.3").value();

    nlohmann::json plugins = {
        {"shell", {{"open", "^https?://.+"}}},
        {"updater",
         {{"endpoints", nlohmann::json::array({std::string(update_endpoint)})},
          {"pubkey", std::string(update_public_key)}}},
    };

    return AppContext{
        .identifier = "com.helvo.platform",
        .product_name = "Helvo",
        .version = "0.8.3",
        .windows = {main_window},
        .production_policy = production_content_policy(),
        .development_policy = development_content_policy(),
        .dev_url = std::string(dev_server) + "/",
        .frontend_dist = "../dist",
        .plugins = std::move(plugins),
        .build_info =
            BuildInfo{
                .name = "Helvo",
                .version = version,
                .authors = "",
                .description = "İş Akışı Otomasyon Platformu",
                .package_name = "helvo",
            },
        .assets = &assets,
        .permissions = default_window_permissions(),
    };
}

}  // namespace helvo
