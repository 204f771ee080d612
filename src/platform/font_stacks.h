#pragma once
// The page names its type faces as CSS font-family lists in its design tokens (ui/src/styles/tokens.css, custom
// properties "--font-…"). A web view tries every family of such a list in turn for every face it draws (size, weight,
// style), and on Linux each family the system does not have costs a slow search through fontconfig's aliases, again
// in each new window's web process. The window host therefore resolves each list once, against the families this
// system draws, and hands the page the list it would end up with anyway: the same families in the same order, less
// those the system lacks. What is drawn does not change; where the host resolves nothing, the page keeps its own
// lists.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace helvo::platform {

// The "--font-…" custom properties declared in a style sheet's text, with their values, in order.
std::vector<std::pair<std::string, std::string>> font_tokens(std::string_view css);

// Whether the web view draws with a family of this name (unquoted) when a list names it.
using FamilyTest = std::function<bool(std::string_view family)>;

// A font-family list with the families that `draws` refuses left out; CSS generic families (serif, sans-serif,
// monospace, cursive, fantasy) always stay. Each family keeps its text as the list writes it. A list that would be
// left empty is answered unchanged.
std::string resolve_font_stack(std::string_view list, const FamilyTest& draws);

// The first family of a list that `draws` accepts, without its quotes; none when the list draws only generic families.
std::optional<std::string> first_drawn_family(std::string_view list, const FamilyTest& draws);

// A fontconfig configuration for the web processes: the system's own (`system_config`, a file included whole), and for
// each family of `families` one shortcut. A request that names that family alone (as the web view asks for each face
// it draws) ends up naming it alone, where the system's rules would add some ninety alias families after it; the
// web view's font manager then tests one family instead of all of them, for every face of every window. A family is
// only given here where the system draws it as itself: its best match is the same font with or without the aliases
// after it. Requests that name other families, several or none (the search for a font holding a missing character)
// keep every rule as the system has it.
std::string font_lookup_shortcuts(std::string_view system_config, const std::vector<std::string>& families);

// A style sheet that sets every token of `tokens` to its resolved list, above the page's own values.
std::string font_stack_style(const std::vector<std::pair<std::string, std::string>>& tokens, const FamilyTest& draws);

// Whether the web view of this platform draws a list's family of this name with that family itself (on Linux:
// fontconfig's match for the name after the system's configuration is that family, or one it names as an equal).
bool system_draws_family(std::string_view family);

// Whether fontconfig's best match for a request of this family alone is a font of that very name (Linux).
bool system_has_family(std::string_view family);

// Writes font_lookup_shortcuts for `families` over the configuration fontconfig reads now (the system's, or the one
// FONTCONFIG_FILE names) into `file`, and names that file in FONTCONFIG_FILE for the processes started from now on:
// the web views' (Linux). Nothing changes when it fails.
std::expected<void, std::string> use_font_lookup_shortcuts(const std::vector<std::string>& families,
                                                           const std::filesystem::path& file);

// Where FONTCONFIG_FILE names the shortcuts' `file` (this program restarted in place), names again the configuration
// the shortcuts were written over; before fontconfig is first used (Linux).
void drop_font_lookup_shortcuts(const std::filesystem::path& file);
}  // namespace helvo::platform
