#include "shell/identity.hpp"

#include <gtest/gtest.h>

namespace lv::shell {
namespace {

TEST(Identity, IsTheProjectsNameIdentifierAndVersion) {
  const webview::Identity id = identity();
  EXPECT_EQ(id.product_name, "Lumenvale");
  EXPECT_EQ(id.identifier, "com.lumenvale.pos");
  EXPECT_EQ(to_string(id.version), LV_PROJECT_VERSION);
  const bridge::AppHandle app = app_handle();
  EXPECT_EQ(app.product_name, id.product_name);
  EXPECT_EQ(to_string(app.version), LV_PROJECT_VERSION);
}

}  // namespace
}  // namespace lv::shell
