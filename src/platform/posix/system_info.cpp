/*
 * Describes the running system in one line, from the distribution's own name and what uname
 * reports.
 */
#include <sys/utsname.h>

#include <fstream>

#include "platform/system_info.hpp"

namespace lv::platform {

std::string os_description() {
  std::string name = "Linux";
  std::ifstream release("/etc/os-release");
  for (std::string line; std::getline(release, line);) {
    if (!line.starts_with("PRETTY_NAME=")) continue;
    // 12 is the length of "PRETTY_NAME=". With no such line the name stays "Linux"; with several,
    // the last one counts.
    name = line.substr(12);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  }
  struct utsname system {};
  if (::uname(&system) != 0) return name;
  return name + ", " + system.sysname + " " + system.release + " " + system.machine;
}

std::optional<std::string> webview2_runtime_version() { return std::nullopt; }

}  // namespace lv::platform
