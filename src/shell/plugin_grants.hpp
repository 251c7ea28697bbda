#pragma once
// The plugin operations granted to pages of the main window. Which pages may call at all (the
// origin rule) is webview::check_call's, over the PageOrigins the framework builds.
#include "webview/permissions.hpp"

namespace lv::shell {

webview::PermissionTable plugin_grants();

}  // namespace lv::shell
