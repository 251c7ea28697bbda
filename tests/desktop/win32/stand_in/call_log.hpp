#pragma once
// The record the tests read: one JSON object a line, appended to the file that LV_STAND_IN_LOG
// names and flushed at once, so that nothing is lost when the app ends abruptly. Lines with "call"
// are the app's calls into the runtime, lines with "event" what the runtime did in return, lines
// with "step" the scenario's steps and lines with "fault" what the real runtime would refuse.
#include <windows.h>

#include <string>
#include <string_view>

#include "base/reply.hpp"

namespace lv::stand_in {

void log_line(const Json& line);

// Logs the app's call `name` with `details`; a call from another thread than the one that
// started the runtime is logged as a fault, as the real runtime refuses it.
void log_call(std::string_view name, Json details = Json::object());

// Logs the app's call of a method of the controller or its web view and gives what the real
// runtime answers before doing anything: RPC_E_WRONG_THREAD from another thread, an invalid-state
// error once the controller is `closed` (both logged as faults), else S_OK.
HRESULT admit_call(std::string_view name, bool closed, Json details = Json::object());

// The thread that started the runtime, on whose message loop the runtime plays everything.
void set_ui_thread();
bool on_ui_thread();

std::string utf8(std::wstring_view text);
std::wstring utf16(std::string_view text);
Json rect_json(const RECT& rect);

}  // namespace lv::stand_in
