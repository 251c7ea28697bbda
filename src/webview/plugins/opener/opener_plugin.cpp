/*
 * Turns clicks on new-window links into "plugin:shell|open" calls, while call() answers any
 * operation as not supported. The script cancels the click before it calls, and ignores a
 * rejection.
 */
#include "webview/plugins/opener/opener_plugin.hpp"

namespace lv::webview::opener {

// The name is pasted in after "window.", so page_object must be a plain JavaScript identifier.
std::string OpenerPlugin::page_script(std::string_view page_object) const {
  // Capture phase, so the page's own handlers cannot let such a click through first.
  return R"JS((function () {
  'use strict';
  document.addEventListener('click', function (event) {
    var node = event.target;
    var link = node && typeof node.closest === 'function' ? node.closest('a') : null;
    if (!link || link.target !== '_blank') return;
    var address = link.href;
    if (!/^(https?:\/\/|mailto:|tel:)/.test(address)) return;
    event.preventDefault();
    window.)JS" + std::string(page_object) + R"JS(.invoke('plugin:shell|open', { path: address }).catch(function () {});
  }, true);
})();
)JS";
}

Reply OpenerPlugin::call(std::string_view operation, const Json&) { return not_supported(name(), operation); }

}  // namespace lv::webview::opener
