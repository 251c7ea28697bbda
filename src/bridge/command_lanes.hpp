#pragma once
// Which of the shell's workers runs each native command, so that a print never waits for a
// picture: logo downloads have a worker of their own, printer listing and printing share another,
// and the application information, which never blocks, is answered at once.
#include <string>
#include <string_view>

namespace lv::bridge {

// The lane of a command for the shell's CommandLanes; empty for "answer at once", which is also
// the lane of every name that is not one of the four (nothing runs for those).
std::string command_lane(std::string_view command);

}  // namespace lv::bridge
