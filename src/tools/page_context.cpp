// Prints what the window host applies to the page, as one JSON object, for the page's loopback harness: the
// production content policy, the application's name, identifier and version, and the window permission table
// (operation to window label patterns). The harness serves the page under exactly these, so its browser tests see
// the policy and the grants the window enforces.
//
// usage: helvo-page-context

#include <cstdio>

#include <nlohmann/json.hpp>

#include "app_context.h"
#include "asset_table.h"
#include "window_permissions.h"

int main() {
    const helvo::AssetTable no_assets({}, {}, {});
    const helvo::AppContext context = helvo::generate_context(no_assets);
    nlohmann::json grants = nlohmann::json::object();
    for (const auto& [operation, list] : context.permissions.grants()) {
        nlohmann::json patterns = nlohmann::json::array();
        for (const helvo::HostCommandGrant& grant : list) {
            if (grant.origin != helvo::OriginKind::local) continue;
            for (const std::string& p : grant.window_patterns) patterns.push_back(p);
        }
        grants[operation] = std::move(patterns);
    }
    nlohmann::json out = {
        {"policy", helvo::content_policy_text(context.production_policy)},
        {"name", context.product_name},
        {"identifier", context.identifier},
        {"version", context.version},
        {"grants", std::move(grants)},
    };
    std::puts(out.dump().c_str());
    return 0;
}
