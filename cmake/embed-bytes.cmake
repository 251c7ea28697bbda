# Builds a file's bytes into a library, as a C++ function that returns them as a span.
#
# Included, this file defines lv_embed_bytes(); run as a script (cmake -P) by the build, it writes
# the C++ source. One file for both, so the function always runs the script it came with.
if(CMAKE_SCRIPT_MODE_FILE)
  # INPUT: the file; OUTPUT: the C++ source; HEADER: declares FUNCTION, a qualified name of a
  # function taking nothing and returning std::span<const std::uint8_t>.
  file(READ "${INPUT}" hex HEX)
  string(REPEAT "[0-9a-f]" 32 sixteen_bytes)
  string(REGEX REPLACE "(${sixteen_bytes})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  file(WRITE "${OUTPUT}.tmp"
    "// Generated at build time from ${INPUT}; do not edit.\n"
    "#include \"${HEADER}\"\n\n"
    "namespace {\n"
    "constexpr std::uint8_t bytes[] = {\n${bytes}};\n"
    "}  // namespace\n\n"
    "std::span<const std::uint8_t> ${FUNCTION}() { return bytes; }\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

set(LV_EMBED_BYTES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

# lv_embed_bytes(<target> <name> INPUT <file> HEADER <header> FUNCTION <qualified name> COMMENT <text>)
# Called where <target> is made; rebuilt whenever the file changes.
function(lv_embed_bytes target name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "INPUT;HEADER;FUNCTION;COMMENT" "")
  set(source "${CMAKE_CURRENT_BINARY_DIR}/${name}_data.cpp")
  add_custom_command(OUTPUT "${source}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${arg_INPUT} -DOUTPUT=${source} -DHEADER=${arg_HEADER}
            -DFUNCTION=${arg_FUNCTION} -P "${LV_EMBED_BYTES_SCRIPT}"
    DEPENDS "${arg_INPUT}" "${LV_EMBED_BYTES_SCRIPT}"
    COMMENT "${arg_COMMENT}"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}")
endfunction()
