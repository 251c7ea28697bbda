/*
 * Writes a version as text, leaving out the separator of a pre-release or build that is empty.
 */
#include "base/semantic_version.hpp"

namespace lv {

std::string to_string(const SemanticVersion& v) {
  std::string text = std::to_string(v.major) + '.' + std::to_string(v.minor) + '.' + std::to_string(v.patch);
  if (!v.pre_release.empty()) text += '-' + v.pre_release;
  if (!v.build.empty()) text += '+' + v.build;
  return text;
}

}  // namespace lv
