# Writes a C++ source that holds the bytes of INPUT as `const unsigned char SYMBOL[]` and its size as
# `SYMBOL_size`, both in namespace helvo::embedded. Run with cmake -P, giving INPUT, OUTPUT and SYMBOL.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\nnamespace helvo::embedded {\n"
  "extern const unsigned char ${SYMBOL}[];\nextern const std::size_t ${SYMBOL}_size;\n"
  "const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\nconst std::size_t ${SYMBOL}_size = ${byte_count};\n}\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
