#pragma once
// A spooler status word read as reason words: the name of every bit it has set, in the table's order.
#include <windows.h>

#include <span>
#include <string>
#include <vector>

namespace lv::platform::win32 {

struct StatusBit {
  DWORD bit;
  const char* name;
};

inline void append_set_bits(DWORD status, std::span<const StatusBit> bits, std::vector<std::string>& names) {
  for (const auto& [bit, name] : bits)
    if ((status & bit) != 0) names.emplace_back(name);
}

}  // namespace lv::platform::win32
