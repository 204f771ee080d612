# Libraries for the Windows cross build of the agent. nlohmann-json and fmt are portable headers: the host's copies
# are used through a folder that holds only them, so the host's C library headers never shadow mingw's; fmt's
# compiled part is built once from its headers (cmake/windows-fmt.cpp). PCRE2 is built for the target by
# scripts/build-windows-agent from Debian's source package.
set(helvo_host_headers ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${helvo_host_headers})
foreach(dir nlohmann fmt)
  if(NOT EXISTS ${helvo_host_headers}/${dir})
    file(CREATE_LINK ${HELVO_HOST_INCLUDE_DIR}/${dir} ${helvo_host_headers}/${dir} SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${helvo_host_headers})
add_library(helvo_fmt STATIC ${PROJECT_SOURCE_DIR}/cmake/windows-fmt.cpp)
target_include_directories(helvo_fmt SYSTEM PUBLIC ${helvo_host_headers})
add_library(fmt::fmt ALIAS helvo_fmt)

set(HELVO_PCRE2_PREFIX "${PROJECT_SOURCE_DIR}/build-windows-deps/pcre2" CACHE PATH "PCRE2 built for Windows")
if(NOT EXISTS ${HELVO_PCRE2_PREFIX}/lib/libpcre2-8.a)
  message(FATAL_ERROR "PCRE2 for Windows not found in ${HELVO_PCRE2_PREFIX}: run scripts/build-windows-agent")
endif()
# The same name as the host build's pkg-config target, so common/ links it the same way.
add_library(PkgConfig::PCRE2 STATIC IMPORTED)
set_target_properties(PkgConfig::PCRE2 PROPERTIES
  IMPORTED_LOCATION ${HELVO_PCRE2_PREFIX}/lib/libpcre2-8.a
  INTERFACE_INCLUDE_DIRECTORIES ${HELVO_PCRE2_PREFIX}/include
  INTERFACE_COMPILE_DEFINITIONS PCRE2_STATIC)
