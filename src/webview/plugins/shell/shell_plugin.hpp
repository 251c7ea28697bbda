#pragma once
// The system-shell plugin: its page script turns a click on a link meant for a new window
// (target "_blank" and an http, https, mailto or tel address) into a request to open the
// address with the system. Whether that request runs is up to the permission table.
#include "webview/plugin.hpp"

namespace lv::webview::shell {

class ShellPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "shell"; }
  std::string page_script(std::string_view page_object) const override;
  // Opening addresses, files and child processes is not carried out by this shell.
  Reply call(std::string_view operation, const Json& args) override;
};

}  // namespace lv::webview::shell
