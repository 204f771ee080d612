// The source and build folders for tests and benchmarks. They live in one small generated file of the build, not in
// the test files, so a test file compiles to the same object in every clone.
#pragma once

#include <string>
#include <string_view>

namespace helvo::testing {

// The source folder followed by `rel` (which starts with "/" when it is not empty).
std::string source_path(std::string_view rel = {});
// The build folder followed by `rel`.
std::string binary_path(std::string_view rel = {});

// The built desktop agent.
inline std::string agent_program() { return binary_path("/desktop-agent/helvo-desktop-agent"); }

}  // namespace helvo::testing
