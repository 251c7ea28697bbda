/*
 * Provides both ends of a file drop: a script function that posts the File objects along with the
 * message, and the reader that turns those objects into UTF-8 paths. When the runtime offers no
 * additional objects, the reader returns an empty list rather than an error.
 */
#include "webview/webview2/webview2_drops.hpp"

#include "platform/win32/utf16.hpp"
#include "platform/win32/win32.hpp"
#include "webview/webview2/com.hpp"

namespace lv::webview::webview2 {

std::string drop_post_function() {
  // The port is looked up once, before any page script can replace it. A runtime too old to post
  // objects still reports the phases, without paths.
  return R"JS((function (webview) {
  return function (message, files) {
    if (typeof webview.postMessageWithAdditionalObjects === 'function' && files.length > 0)
      webview.postMessageWithAdditionalObjects(message, files);
    else
      webview.postMessage(message);
  };
})(window.chrome.webview))JS";
}

std::vector<std::string> posted_file_paths(ICoreWebView2WebMessageReceivedEventArgs* args) {
  std::vector<std::string> paths;
  // The event only lends args, so share adds a reference for the temporary to release.
  const auto with_objects =
      ComPtr<ICoreWebView2WebMessageReceivedEventArgs>::share(args).as<ICoreWebView2WebMessageReceivedEventArgs2>(
          IID_ICoreWebView2WebMessageReceivedEventArgs2);
  ComPtr<ICoreWebView2ObjectCollectionView> objects;
  if (!with_objects || FAILED(with_objects->get_AdditionalObjects(objects.put())) || !objects) return paths;
  UINT32 count = 0;
  if (FAILED(objects->get_Count(&count))) return paths;
  for (UINT32 i = 0; i < count; ++i) {
    // Skipped objects leave no gap: if the second of three is skipped, the third file's path lands
    // at index 1.
    ComPtr<IUnknown> object;
    if (FAILED(objects->GetValueAtIndex(i, object.put()))) continue;
    const auto file = object.as<ICoreWebView2File>(IID_ICoreWebView2File);
    platform::win32::CoTaskMemText path;
    if (!file || FAILED(file->get_Path(path.put())) || path.view().empty()) continue;
    paths.push_back(platform::win32::to_utf8_lossy(path.view()));
  }
  return paths;
}

}  // namespace lv::webview::webview2
