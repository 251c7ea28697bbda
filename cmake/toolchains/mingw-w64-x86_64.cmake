# Cross-build for 64-bit Windows with Debian's MinGW-w64 (POSIX threads variant, GCC 12).
# Programs are linked with the static runtime, so an .exe runs with no DLLs beside it, and are run
# under Wine wherever the build or the tests run one.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LV_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LV_MINGW_TRIPLET}-windres)

# Third-party libraries built for Windows by tools/win-deps.sh, outside the source tree.
if(NOT LV_WIN_DEPS)
  if(DEFINED ENV{LV_WIN_DEPS})
    set(LV_WIN_DEPS "$ENV{LV_WIN_DEPS}")
  else()
    set(LV_WIN_DEPS /var/cache/lumenvale/win-deps)
  endif()
endif()
set(LV_WIN_DEPS "${LV_WIN_DEPS}" CACHE PATH "Prefix of the third-party libraries built for Windows")

set(CMAKE_FIND_ROOT_PATH /usr/${LV_MINGW_TRIPLET} "${LV_WIN_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config looks only at the Windows libraries, never at the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${LV_WIN_DEPS}/lib/pkgconfig:/usr/${LV_MINGW_TRIPLET}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# GCC 12 for MinGW defines std::type_info::operator== both inline (C++23) and in libstdc++.a
# (GCC bug 110572, fixed in later releases), so the linker must accept the duplicate. The Linux
# builds still catch duplicate definitions of our own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--allow-multiple-definition")

# The stack protector in everything built with this file: the programs and the libraries of
# tools/win-deps.sh, which they link. Linking with the flag brings in libssp: its static library
# with -static, as above (a DLL must ask for -static itself, or it would need libssp-0.dll).
set(CMAKE_C_FLAGS_INIT "-fstack-protector-strong")
set(CMAKE_CXX_FLAGS_INIT "-fstack-protector-strong")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -fstack-protector-strong")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fstack-protector-strong")

# Whatever runs a built program (tests, test discovery) runs it under Wine, with the settings
# that tools/wine-run.sh gives it, in one Wine prefix inside the build folder.
get_filename_component(LV_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../../tools/wine-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${LV_WINE_RUN};${CMAKE_BINARY_DIR}/wine-prefix")
