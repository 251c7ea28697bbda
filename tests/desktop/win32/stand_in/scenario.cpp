/*
 * Turns the text file named by an environment variable into a list of verb and argument steps,
 * without checking that a verb is known.
 */
#include "stand_in/scenario.hpp"

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace lv::stand_in {

std::optional<std::vector<Step>> read_scenario() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetEnvironmentVariableW(L"LV_STAND_IN_SCENARIO", path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  std::ifstream file{std::filesystem::path(path)};
  if (!file) return std::nullopt;
  std::vector<Step> steps;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    // Only the first blank splits, so "request image a.png" gives the verb "request" and the
    // argument "image a.png".
    const std::size_t blank = line.find(' ');
    steps.push_back({line.substr(0, blank), blank == std::string::npos ? std::string() : line.substr(blank + 1)});
  }
  return steps;
}

}  // namespace lv::stand_in
