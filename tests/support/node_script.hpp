#pragma once
// Runs a page script in Node and hands back what it printed, for the tests that check page-side
// JavaScript without a browser. Node's exit status is checked here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace lv::testing {

inline std::string run_in_node(const std::string& script, const std::string& file_name) {
  const std::string path = ::testing::TempDir() + file_name;
  FILE* file = std::fopen(path.c_str(), "w");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return {};
  std::fputs(script.c_str(), file);
  std::fclose(file);
  FILE* node = ::popen(("node " + path).c_str(), "r");
  EXPECT_NE(node, nullptr);
  if (node == nullptr) return {};
  std::string out;
  char chunk[256];
  while (std::fgets(chunk, sizeof chunk, node) != nullptr) out += chunk;
  EXPECT_EQ(::pclose(node), 0);
  return out;
}

}  // namespace lv::testing
