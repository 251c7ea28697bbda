#pragma once
// The application's name, identifier and version, fixed when the program is built from the
// project's (the top-level CMakeLists.txt) through the generated build_identity.hpp. Header-only, so
// that lvctl, which has no window, reads them without the web-view framework.
#include "base/app_identity.hpp"
#include "shell/build_identity.hpp"

namespace lv::shell {

using build::identifier;
using build::product_name;

// The one identity record, for the command bodies and the window alike.
inline AppIdentity app_identity() {
  return {.product_name = std::string(product_name),
          .version = {.major = build::version_major, .minor = build::version_minor, .patch = build::version_patch},
          .identifier = std::string(identifier)};
}

}  // namespace lv::shell
