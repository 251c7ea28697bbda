# What a build leaves in its programs must not depend on where or when it ran: file names in error
# locations (__FILE__, std::source_location) and debug information are relative to the source tree,
# and release programs carry no symbol tables.
#
# ccache (CCACHE_BASEDIR) hands the compiler paths relative to the build folder, such as
# ../../src/x.cpp, so that prefix is mapped as well as the absolute one. Generated sources are named
# relative to the build folder either way; the last matching map wins, so the build folder (inside
# the tree) comes after the tree itself. ccache hashes how many maps there are, not their values
# (so that builds in other folders share results): a changed map needs CCACHE_RECACHE=1 once.
file(RELATIVE_PATH lv_source_from_build "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "/$" "" lv_source_from_build "${lv_source_from_build}")
add_compile_options(
  "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/="
  "-ffile-prefix-map=${lv_source_from_build}/="
  "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
add_link_options($<$<CONFIG:Release>:-s>)
if(WIN32)
  # The PE header's time stamp would differ between two builds of the same sources.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
