// The WebView2 runtime's version as its installer registers it, read from the real registry (here
// the per-user registration, which a test may write; Wine registers none per machine).
#include "platform/system_info.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/win32/scoped_win32.hpp"

namespace lv::platform {
namespace {

constexpr const wchar_t* user_registration =
    L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// A REG_SZ value's bytes: UTF-16 with its terminating zero.
std::string registry_text(std::wstring_view text) {
  return {reinterpret_cast<const char*>(text.data()), (text.size() + 1) * sizeof(wchar_t)};
}

TEST(WebView2RuntimeVersion, IsTheRegisteredVersionAndNoneForARemovedRuntime) {
  ASSERT_EQ(webview2_runtime_version(), std::nullopt) << "a runtime registered before the test";
  {
    const lv::testing::ScopedUserRegistryValue installed{user_registration, L"pv", REG_SZ, registry_text(L"120.0.2210.91")};
    EXPECT_EQ(webview2_runtime_version(), "120.0.2210.91");
  }
  {
    const lv::testing::ScopedUserRegistryValue removed{user_registration, L"pv", REG_SZ, registry_text(L"0.0.0.0")};
    EXPECT_EQ(webview2_runtime_version(), std::nullopt);
  }
  EXPECT_EQ(webview2_runtime_version(), std::nullopt);
}

TEST(OsDescription, NamesTheSystemsBuild) {
  EXPECT_NE(os_description().find(", build "), std::string::npos) << os_description();
}

}  // namespace
}  // namespace lv::platform
