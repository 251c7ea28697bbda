#pragma once
// The origin of a page address: scheme, host and port, lower-cased; empty when the address has none.
#include <string>
#include <string_view>

namespace lv::webview {

std::string origin_of(std::string_view uri);

}  // namespace lv::webview
