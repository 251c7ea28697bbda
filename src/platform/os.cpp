/*
 * Maps each system to a fixed lower-case name, otherwise an empty view.
 */
#include "platform/platform.hpp"

namespace lv::platform {

std::string_view os_name(Os os) {
  switch (os) {
    case Os::windows: return "windows";
    case Os::linux: return "linux";
  }
  return {};
}

}  // namespace lv::platform
