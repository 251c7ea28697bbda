/*
 * Loads a library on the first request for a symbol or for the load problem. Both go through the
 * same once_flag, so concurrent first callers wait for one attempt, and a failed load is
 * remembered and not tried again.
 */
#include "platform/posix/shared_library.hpp"

#include <dlfcn.h>

#include <iostream>

#include "platform/log.hpp"

namespace lv::platform::posix {

void SharedLibrary::load() {
  handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr) return;
  const char* why = ::dlerror();
  problem_ = std::string(soname_) + " could not be loaded: " + (why != nullptr ? why : "no reason given");
  std::cerr << problem_ << std::endl;
  log::write(problem_);
}

void* SharedLibrary::symbol(const char* name) {
  std::call_once(loaded_, [this] { load(); });
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

const std::string& SharedLibrary::problem() {
  std::call_once(loaded_, [this] { load(); });
  return problem_;
}

}  // namespace lv::platform::posix
