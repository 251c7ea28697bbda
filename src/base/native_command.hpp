#pragma once
// One row of an application's table of native commands, as the command line and the window both
// read it: the name a page calls, the worker (lane) that runs the body, and the body itself.
#include <functional>
#include <span>
#include <string_view>

#include "base/reply.hpp"

namespace lv {

struct NativeCommand {
  std::string_view name;  // matched byte for byte
  // Calls on one lane run one at a time and are answered in the order made; calls on different
  // lanes never wait for each other; the empty lane answers at once (a body that never blocks).
  std::string_view lane;
  std::function<Reply(const Json& args)> body;
  // A running body of this row is not stopped when its page goes (a print may already be with the
  // spooler); its calls still waiting are dropped all the same.
  bool finishes_without_page = false;
};

// The row of `name`, or nothing when the name is none of the table's.
inline const NativeCommand* find_command(std::span<const NativeCommand> table, std::string_view name) {
  for (const NativeCommand& command : table)
    if (command.name == name) return &command;
  return nullptr;
}

}  // namespace lv
