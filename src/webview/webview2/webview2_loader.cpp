#include "webview/webview2/webview2_loader.hpp"

#include <string>

#include "platform/platform.hpp"
#include "platform/win32/win32.hpp"

namespace lv::webview::webview2 {

namespace {

constexpr const wchar_t* loader_name = L"WebView2Loader.dll";

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

}  // namespace

Result<void> create_environment(const std::filesystem::path& data_dir,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  // Only the copy beside the program is loaded, never one found along the search path.
  const std::filesystem::path loader_path = platform::win32::program_folder() / loader_name;
  HMODULE loader = ::LoadLibraryExW(loader_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (loader == nullptr) {
    const Error error = platform::win32::last_error().error();
    return fail("cannot load " + platform::path_text(loader_path) + ": " + error.text);
  }
  const auto create = platform::win32::find_symbol<CreateEnvironment>(loader, "CreateCoreWebView2EnvironmentWithOptions");
  if (create == nullptr) return fail("WebView2Loader.dll has no CreateCoreWebView2EnvironmentWithOptions");

  // No browser folder: the system's installed runtime, or whatever WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
  // names, which is left as it is. No options: browser extensions stay off, the default.
  const HRESULT started = create(nullptr, data_dir.c_str(), nullptr, done);
  if (FAILED(started)) return fail("no usable WebView2 runtime: " + platform::win32::hresult_text(started));
  return {};
}

}  // namespace lv::webview::webview2
