# Writes the root certificate bundle INPUT into the C++ source OUTPUT as a byte array.
file(READ "${INPUT}" hex HEX)
string(REPEAT "[0-9a-f]" 32 sixteen_bytes)
string(REGEX REPLACE "(${sixteen_bytes})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated at build time from ${INPUT}; do not edit.\n"
  "#include \"logo/ca_bundle.hpp\"\n\n"
  "namespace lv::logo {\n\n"
  "namespace {\n"
  "constexpr std::uint8_t bundle[] = {\n${bytes}};\n"
  "}  // namespace\n\n"
  "std::span<const std::uint8_t> ca_bundle() { return bundle; }\n\n"
  "}  // namespace lv::logo\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
