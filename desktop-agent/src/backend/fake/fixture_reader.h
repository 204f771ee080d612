#pragma once
// Loading the fixture file of the scripted desktop.

#include <expected>
#include <string>
#include <string_view>

#include "backend/fake/fixture.h"

namespace helvo::agent::fake {

// The JSON nesting the fixture file may use: every level of element children takes two.
inline constexpr std::size_t fixture_max_depth = 127;

// Reads one Fixture from the whole text: a single JSON value followed by nothing but white space, no byte-order
// mark. On failure: the description of the first problem with its line and column.
std::expected<Fixture, std::string> read_fixture_text(std::string_view text);

// Reads the file at `path` (UTF-8, as the command line gives it). On failure the full text the agent logs before it ends with exit code 2:
// "fikstür okunamadı: ..." when the file cannot be read or is not UTF-8, "Sahte arka uç fikstürü okunamadı: ..."
// when its content is not a fixture.
std::expected<Fixture, std::string> load_fixture(std::string_view path);

}  // namespace helvo::agent::fake
