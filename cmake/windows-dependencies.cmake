# Third-party libraries of the Windows cross-build: static libraries that tools/win-deps.sh built
# from Debian's source packages into LV_WIN_DEPS (found through the toolchain's search root), and
# GoogleTest built here from Debian's copy of its sources.
# Static archives only: an import library (.dll.a) would tie the program to a DLL. Set here, as
# the platform files loaded after the toolchain file put .dll.a first.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlidec libbrotlienc)
if(BUILD_TESTING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Defines GTest::gtest, GTest::gtest_main and GTest::gmock as the installed package does.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
if(LV_BENCHMARKS)
  message(FATAL_ERROR "The Windows build has no benchmarks: configure it with LV_BENCHMARKS=OFF")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/webview2.cmake)
