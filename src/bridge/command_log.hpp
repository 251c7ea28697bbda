#pragma once
// What the log shows of the native commands' calls and outcomes: the printer a job went to or whose
// settings were set, the job's fate, how many printers were listed, a logo's address without its
// query. Never a receipt's text, a document's HTML, or a value that a rejection quotes from the
// arguments.
#include <functional>
#include <string>
#include <string_view>

#include "base/reply.hpp"
#include "printing/printer_class.hpp"

namespace lv::bridge {

using CommandBody = std::function<Reply(const Json& args)>;

// The class a printer's jobs take: the technician's route for it where one is set. Without it the
// printer's name decides, as it does where no route is set.
using RouteOf = std::function<printing::PrinterClass(std::string_view printer_id)>;

// The body with its log line: the command, its lane ("main" for the empty one), what of the call
// may be logged, how long the body took and its outcome, written as soon as the body is done (on
// the thread that ran it). Before the log is opened (lvctl) the line is dropped.
CommandBody logged(std::string_view command, std::string_view lane, CommandBody body, RouteOf route = {});

// The part of a call's arguments that may be logged ("" when none).
std::string logged_call(std::string_view command, const Json& args, const RouteOf& route = {});

// The outcome of a call as the log writes it.
std::string logged_outcome(std::string_view command, const Reply& reply);

}  // namespace lv::bridge
