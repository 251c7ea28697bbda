#pragma once
// A property of the code under test that the input broke: reported with what was expected, then
// the run aborts so that libFuzzer keeps the input as a crash.
#include <cstdio>
#include <cstdlib>

namespace lv::fuzz {

[[noreturn]] inline void broken(const char* property, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, property);
  std::abort();
}

}  // namespace lv::fuzz

#define LV_FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::lv::fuzz::broken(#condition, __FILE__, __LINE__))
