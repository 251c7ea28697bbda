#pragma once
// Where the generated test images are (made once per build by make_logo_fixtures.py).
#include <string>
#include <string_view>

namespace lv::logo::testing {

inline std::string fixture_path(std::string_view name) { return std::string(LOGO_FIXTURES) + "/" + std::string(name); }

}  // namespace lv::logo::testing
