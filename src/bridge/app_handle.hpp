#pragma once
// What a command body may read of the running application: its configured identity.
#include <string>

#include "base/semantic_version.hpp"

namespace lv::bridge {

struct AppHandle {
  std::string product_name;
  SemanticVersion version;
};

}  // namespace lv::bridge
