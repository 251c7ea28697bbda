#pragma once
// The parts of a page address that the framework decides on.
#include <string>
#include <string_view>

namespace lv::webview {

// Scheme, host and port, lower-cased; empty when the address has none.
std::string origin_of(std::string_view uri);

// The path, as written (still percent-encoded), without query and fragment; "/" when empty.
std::string path_of(std::string_view uri);

}  // namespace lv::webview
