#pragma once
// The page names its type faces as CSS font-family lists in its design tokens (ui/src/styles/tokens.css, custom
// properties "--font-…"). A web view tries every family of such a list in turn for every face it draws (size, weight,
// style), and on Linux each family the system does not have costs a slow search through fontconfig's aliases, again
// in each new window's web process. The window host therefore resolves each list once, against the families this
// system draws, and hands the page the list it would end up with anyway: the same families in the same order, less
// those the system lacks. What is drawn does not change; where the host resolves nothing, the page keeps its own
// lists.

#include <functional>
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

// A style sheet that sets every token of `tokens` to its resolved list, above the page's own values.
std::string font_stack_style(const std::vector<std::pair<std::string, std::string>>& tokens, const FamilyTest& draws);

// Whether the web view of this platform draws a list's family of this name with that family itself (on Linux:
// fontconfig's match for the name after the system's configuration is that family, or one it names as an equal).
bool system_draws_family(std::string_view family);

}  // namespace helvo::platform
