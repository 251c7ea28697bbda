/*
 * Compares the application's identity with fixed names, and its version, written as text, with the
 * LV_PROJECT_VERSION macro.
 */
#include "shell/app_identity.hpp"

#include <gtest/gtest.h>

namespace lv::shell {
namespace {

TEST(Identity, IsTheProjectsNameIdentifierAndVersion) {
  const AppIdentity id = app_identity();
  EXPECT_EQ(id.product_name, "Lumenvale");
  EXPECT_EQ(id.identifier, "com.lumenvale.pos");
  EXPECT_EQ(to_string(id.version), LV_PROJECT_VERSION);
}

}  // namespace
}  // namespace lv::shell
