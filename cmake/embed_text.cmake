# Writes a C++ header that holds the text of INPUT as `inline constexpr const char SYMBOL[]` in namespace
# helvo::embedded, as a raw string literal. Run with cmake -P, giving INPUT, OUTPUT and SYMBOL.
file(READ ${INPUT} text)
string(FIND "${text}" ")EMBEDDED\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's closing sequence")
endif()
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT}; do not edit.\n#pragma once\nnamespace helvo::embedded {\n"
  "inline constexpr const char ${SYMBOL}[] = R\"EMBEDDED(${text})EMBEDDED\";\n}\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
