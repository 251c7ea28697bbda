#pragma once
// A system library the program reaches only when it first needs it: the print service's and the
// download library (with their own libraries: TLS, LDAP, SSH, service discovery) would otherwise
// be loaded and relocated at every start, before the window's first paint needs any of them.
// The functions the program calls are defined in the program and forward to the library's
// (cups_library.cpp, curl_library.cpp); when the library cannot be loaded, each answers as its
// library does on failure, and the cause is written to the log once.
#include <mutex>
#include <string>

namespace lv::platform::posix {

class SharedLibrary {
 public:
  explicit SharedLibrary(const char* soname) : soname_(soname) {}

  // The library's function `name`, or null when the library or the function is missing.
  template <typename Function>
  Function find(const char* name) {
    return reinterpret_cast<Function>(symbol(name));
  }

  // Why the library could not be loaded ("" when it was).
  const std::string& problem();

 private:
  void* symbol(const char* name);
  void load();

  const char* soname_;
  std::once_flag loaded_;
  void* handle_ = nullptr;
  std::string problem_;
};

}  // namespace lv::platform::posix

// A function of `library` defined here with the library's own declaration: the first call finds
// the library's function, and every call forwards to it, or returns `fallback` without it.
#define LV_FORWARD(library, result, name, fallback, params, args)        \
  extern "C" result name params {                                        \
    static const auto real = (library).find<decltype(&name)>(#name);     \
    if (real == nullptr) return fallback;                                \
    return real args;                                                    \
  }

// The same for a function without a result.
#define LV_FORWARD_VOID(library, name, params, args)                     \
  extern "C" void name params {                                          \
    static const auto real = (library).find<decltype(&name)>(#name);     \
    if (real != nullptr) real args;                                      \
  }
