# Libraries for the Windows cross build of the agent. nlohmann-json and fmt are portable headers: use the host's
# copies (fmt in header-only mode). PCRE2 is built from Debian's source package by scripts/build-pcre2-mingw.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${HELVO_HOST_INCLUDE_DIR})
add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${HELVO_HOST_INCLUDE_DIR})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)
