# The hardening a distribution gives the programs it ships, for the programs a shop runs: they read
# images, JSON and HTTP answers from outside.
#
# Linux, optimised builds (release, and so the Debian package): fortified libc calls, the stack
# protector, stack clash protection, control-flow protection where the processor has it, a
# position-independent program, and relocations read-only after start (full RELRO: -z now). The
# linker marks a program as control-flow protected only when every object in it is, the C library's
# start files too (Debian 12's are not, so there our code has the protection but no program the mark).
# Debug builds stay as they are (fortification needs optimisation); the asan and fuzz builds bring
# their own instrumentation and keep their own flags.
#
# Windows (every build; the stack protector itself comes with the toolchain file, as the libraries
# of tools/win-deps.sh need it too): address space layout randomisation with 64-bit entropy and
# data execution prevention, written out here although the linker defaults to them today.
if(WIN32)
  add_link_options(-Wl,--dynamicbase,--high-entropy-va,--nxcompat)
  return()
endif()
if(LV_SANITIZE OR LV_FUZZ)
  return()
endif()

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)

# Level 3 needs the compiler's __builtin_dynamic_object_size and glibc 2.34; glibc quietly takes
# level 2 without them, so ask it which level it took.
set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3")
check_cxx_source_compiles([[
#include <cstdio>
#if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
#error fortification below level 3
#endif
int main() { return 0; }]] LV_HAVE_FORTIFY_SOURCE_3)
unset(CMAKE_REQUIRED_FLAGS)
if(LV_HAVE_FORTIFY_SOURCE_3)
  set(lv_fortify_level 3)
else()
  set(lv_fortify_level 2)
endif()

# -fcf-protection exists on x86 only, stack clash protection not everywhere.
set(lv_hardening_flags -fstack-protector-strong)
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "LV_HAVE${flag}" have)
  check_cxx_compiler_flag(${flag} ${have})
  if(${have})
    list(APPEND lv_hardening_flags ${flag})
  else()
    message(STATUS "Hardening: ${CMAKE_CXX_COMPILER} has no ${flag}")
  endif()
endforeach()

# Every object ends up in a program (the project builds no shared library on Linux), so all are
# compiled as parts of a position-independent executable. A compiler's own predefined
# _FORTIFY_SOURCE is replaced, not redefined (a warning, so an error here).
set(lv_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
add_compile_options("$<${lv_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${lv_fortify_level};${lv_hardening_flags};-fPIE>")
add_link_options("$<${lv_optimised}:-pie;-Wl,-z,relro,-z,now>")
