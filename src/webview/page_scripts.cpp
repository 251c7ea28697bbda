/*
 * Puts the IPC script ahead of the plugins' scripts, which may call the page object that it
 * defines.
 */
#include "webview/page_scripts.hpp"

#include "webview/ipc.hpp"

namespace lv::webview {

std::vector<std::string> page_scripts(const IpcNames& names, std::string_view post, const Router& router) {
  std::vector<std::string> scripts{ipc_page_script(names.page_object, post)};
  for (std::string& script : router.page_scripts(names.page_object)) scripts.push_back(std::move(script));
  return scripts;
}

}  // namespace lv::webview
