#pragma once
// A start that failed, shown to the user by the engine's toolkit: the process of a desktop
// application has no console, so standard error alone would leave a click on its icon without
// an answer.
#include <string>

namespace lv::webview {

// Shows a modal error message with the window title `title`, a first line `heading` and the
// `details` below it, and returns when the user has dismissed it. False when nothing could be shown
// (no display).
bool show_start_failure(const std::string& title, const std::string& heading, const std::string& details);

}  // namespace lv::webview
