#pragma once
// A semantic version (major.minor.patch, then an optional pre-release and build).
#include <cstdint>
#include <string>

namespace lv {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;  // identifiers after "-", empty when none
  std::string build;        // metadata after "+", empty when none
};

// major.minor.patch, then "-" pre-release and "+" build when present.
std::string to_string(const SemanticVersion& version);

}  // namespace lv
