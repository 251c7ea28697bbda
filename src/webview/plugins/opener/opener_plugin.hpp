#pragma once
// The opener plugin, which pages know by the plugin name "shell": its page script turns a click on a link meant for a new window
// (target "_blank" and an http, https, mailto or tel address) into a request to open the
// address with the system. Whether that request runs is up to the permission table.
#include "webview/plugin.hpp"

namespace lv::webview::opener {

class OpenerPlugin final : public Plugin {
 public:
  std::string_view name() const override { return "shell"; }
  std::string page_script(std::string_view page_object) const override;
  // Opening addresses, files and child processes is not carried out by this framework.
  Reply call(std::string_view operation, const Json& args) override;
};

}  // namespace lv::webview::opener
