#pragma once
// Who the application is: the name and version the native commands report, and the identifier
// that names its per-user data folder. One record for the commands and the window alike.
#include <string>

#include "base/semantic_version.hpp"

namespace lv {

struct AppIdentity {
  std::string product_name;
  SemanticVersion version;
  std::string identifier;  // reverse-domain name
};

}  // namespace lv
