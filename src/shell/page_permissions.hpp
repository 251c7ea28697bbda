#pragma once
// The plugin operations that pages of the main window may call.
#include "webview/permissions.hpp"

namespace lv::shell {

webview::PermissionTable page_permissions();

}  // namespace lv::shell
