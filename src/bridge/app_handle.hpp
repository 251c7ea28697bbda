#pragma once
// What a command body may read of the running application: its configured identity.
#include <cstdint>
#include <string>

namespace lv::bridge {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // identifiers after "-", empty when none
  std::string build;        // metadata after "+", empty when none
};

// major.minor.patch, then "-" pre-release and "+" build when present.
std::string to_string(const SemanticVersion& version);

struct AppHandle {
  std::string product_name;
  SemanticVersion version;
};

}  // namespace lv::bridge
