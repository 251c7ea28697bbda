#pragma once
// How deeply a JSON value nests arrays and objects ("[]" and "{}" are 1, a scalar 0), walked with
// a stack of its own so that no depth overflows the fuzzer's.
#include <cstddef>
#include <utility>
#include <vector>

#include "base/reply.hpp"

namespace lv::fuzz {

inline std::size_t json_depth(const Json& root) {
  std::size_t deepest = 0;
  std::vector<std::pair<const Json*, std::size_t>> pending{{&root, 0}};
  while (!pending.empty()) {
    const auto [value, depth] = pending.back();
    pending.pop_back();
    if (!value->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const Json& child : *value) pending.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace lv::fuzz
