#pragma once
// What the log shows of the native commands' calls and outcomes: the printer a job went to, the
// job's fate, how many printers were listed, a logo's address without its query. Never a
// receipt's text, a document's HTML, or a value that a rejection quotes from the arguments.
#include <string>
#include <string_view>

#include "base/reply.hpp"

namespace lv::bridge {

// The part of a call's arguments that may be logged ("" when none).
std::string logged_call(std::string_view command, const Json& args);

// The outcome of a call as the log writes it.
std::string logged_outcome(std::string_view command, const Reply& reply);

}  // namespace lv::bridge
