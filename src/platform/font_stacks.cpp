#include "platform/font_stacks.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/text_fold.h"

namespace helvo::platform {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The list's entries as written, split at the commas outside quotes.
std::vector<std::string_view> entries(std::string_view list) {
    std::vector<std::string_view> out;
    char quote = 0;
    std::size_t begin = 0;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : ',';
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ',') {
            if (auto entry = trim(list.substr(begin, i - begin)); !entry.empty()) out.push_back(entry);
            begin = i + 1;
        }
    }
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> font_tokens(std::string_view css) {
    std::vector<std::pair<std::string, std::string>> out;
    constexpr std::string_view prefix = "--font-";
    for (std::size_t at = css.find(prefix); at != std::string_view::npos; at = css.find(prefix, at + 1)) {
        // A declaration starts a rule's body or follows another one (a use such as var(--font-body) does not).
        std::size_t before = at;
        while (before > 0 && std::isspace(static_cast<unsigned char>(css[before - 1]))) --before;
        if (before > 0 && css[before - 1] != '{' && css[before - 1] != ';') continue;
        const std::size_t colon = css.find(':', at);
        const std::size_t end = css.find_first_of(";}", at);
        if (colon == std::string_view::npos || end == std::string_view::npos || colon > end) continue;
        const std::string_view name = trim(css.substr(at, colon - at));
        const std::string_view value = trim(css.substr(colon + 1, end - colon - 1));
        if (!value.empty()) out.emplace_back(std::string(name), std::string(value));
    }
    return out;
}

namespace {

// A list's entry without its quotes, and whether it names a CSS generic family (which only an unquoted name does).
struct Entry {
    std::string_view text;
    std::string_view family;
    bool generic;
};

Entry read_entry(std::string_view entry) {
    static constexpr std::array<std::string_view, 5> generic = {"serif", "sans-serif", "monospace", "cursive",
                                                                "fantasy"};
    const bool quoted =
        entry.size() >= 2 && (entry.front() == '"' || entry.front() == '\'') && entry.back() == entry.front();
    const std::string_view family = quoted ? entry.substr(1, entry.size() - 2) : entry;
    return {entry, family,
            !quoted && std::ranges::any_of(generic, [&](std::string_view g) { return equals_ascii_case(family, g); })};
}

std::string xml_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace

std::string resolve_font_stack(std::string_view list, const FamilyTest& draws) {
    std::string out;
    for (std::string_view text : entries(list)) {
        const Entry entry = read_entry(text);
        if (!entry.generic && !draws(entry.family)) continue;
        if (!out.empty()) out += ", ";
        out += entry.text;
    }
    return out.empty() ? std::string(trim(list)) : out;
}

std::optional<std::string> first_drawn_family(std::string_view list, const FamilyTest& draws) {
    for (std::string_view text : entries(list)) {
        const Entry entry = read_entry(text);
        if (!entry.generic && draws(entry.family)) return std::string(entry.family);
    }
    return std::nullopt;
}

std::string font_lookup_shortcuts(std::string_view system_config, const std::vector<std::string>& families) {
    // A request is marked before the system's rules run, while it still holds only what was asked for: it names this
    // family first, and no other (a request naming no family at all passes a qual="all" test alone). After them the
    // marked request is given back its one family.
    std::string before;
    std::string after;
    for (const std::string& family : families) {
        const std::string name = xml_text(family);
        before += "  <match target=\"pattern\">\n    <test name=\"family\" qual=\"first\"><string>" + name +
                  "</string></test>\n    <test name=\"family\" qual=\"all\"><string>" + name +
                  "</string></test>\n    <edit name=\"helvoalone\" mode=\"assign\"><string>" + name +
                  "</string></edit>\n  </match>\n";
        after += "  <match target=\"pattern\">\n    <test name=\"helvoalone\"><string>" + name +
                 "</string></test>\n    <edit name=\"family\" mode=\"assign_replace\" binding=\"strong\"><string>" +
                 name + "</string></edit>\n  </match>\n";
    }
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n" +
           before + "  <include ignore_missing=\"no\">" + xml_text(system_config) + "</include>\n" + after +
           "</fontconfig>\n";
}

std::string font_stack_style(const std::vector<std::pair<std::string, std::string>>& tokens, const FamilyTest& draws) {
    std::string out = ":root {";
    for (const auto& [name, list] : tokens) out += " " + name + ": " + resolve_font_stack(list, draws) + " !important;";
    return out + " }";
}

}  // namespace helvo::platform
