#include "webview/webview2/webview2_loader.hpp"

#include <array>
#include <cstdio>
#include <string>

#include "platform/platform.hpp"
#include "platform/win32/utf16.hpp"

namespace lv::webview::webview2 {

namespace {

constexpr const wchar_t* loader_name = L"WebView2Loader.dll";

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

std::filesystem::path program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return std::filesystem::path(path).parent_path();
}

}  // namespace

std::string hresult_text(HRESULT result) {
  if (HRESULT_FACILITY(result) == FACILITY_WIN32) return platform::os_error_text(HRESULT_CODE(result));
  std::array<char, 32> hex{};
  std::snprintf(hex.data(), hex.size(), "HRESULT 0x%08lX", static_cast<unsigned long>(result));
  return hex.data();
}

Result<void> create_environment(const std::filesystem::path& data_dir,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  // Only the copy beside the program is loaded, never one found along the search path.
  const std::filesystem::path loader_path = program_folder() / loader_name;
  HMODULE loader = ::LoadLibraryExW(loader_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (loader == nullptr) {
    const auto error = static_cast<int>(::GetLastError());
    return fail("cannot load " + platform::win32::to_utf8_lossy(loader_path.native()) + ": " +
                platform::os_error_text(error));
  }
  auto create = reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(::GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  if (create == nullptr) return fail("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions");

  // No browser folder: the system's installed runtime, or whatever WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
  // names, which is left as it is. No options: browser extensions stay off, the default.
  const HRESULT started = create(nullptr, data_dir.c_str(), nullptr, done);
  if (FAILED(started)) return fail("no usable WebView2 runtime: " + hresult_text(started));
  return {};
}

}  // namespace lv::webview::webview2
