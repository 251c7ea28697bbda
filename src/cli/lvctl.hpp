#pragma once
// lvctl: the native commands without a window, for technicians, scripts and tests.
#include <iosfwd>
#include <span>
#include <string_view>

#include "bridge/dispatcher.hpp"

namespace lv::cli {

// Exit codes: 0 done; 1 the command failed (rejected, or a reply with "ok":false) or its work did;
// 2 not handled, bad input or bad usage; 3 the output could not be written.
int lvctl_main(std::span<const std::string_view> args, const bridge::Dispatcher& dispatcher, std::istream& in,
               std::ostream& out, std::ostream& err);

}  // namespace lv::cli
