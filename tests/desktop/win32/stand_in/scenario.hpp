#pragma once
// The scenario a test gives the stand-in: a text file that LV_STAND_IN_SCENARIO names, one step a
// line, a verb and its argument ("navigate http://..."); lines that are empty or begin with '#'
// are skipped. The steps play once the app's first document has loaded, one after another; a
// failing process waits for the app's remedy, a new document (20 s at most):
//
//   navigate <uri>             the page goes to another document
//   request <context> <uri>    the page asks for a resource (document, script, stylesheet, image, fetch)
//   post <json>                the page posts a web message
//   post-from <source> <json>  a web message that the runtime reports from `source`
//   wait-replies <n>           until the app has posted n web messages in all (20 s at most)
//   new-window <uri>           the page asks for a new window
//   page-close                 the page calls window.close()
//   user-close                 the user closes the app's window
//   dpi <dpi>                  the window is moved to a monitor of that DPI
//   browser-exits              the browser process exits: the web view is dead
//   render-exits               the page's render process exits
//   render-unresponsive        the page's render process stops responding
//   activate                   the app's window loses activation, then is activated again
//   focus                      the keyboard focus leaves, then is set to the app's window
//   minimize                   the app's window is minimised
//   wait-file <path>           until the file exists (20 s at most)
//   report-window              logs whether the app's window is minimised and in the foreground
#include <optional>
#include <string>
#include <vector>

namespace lv::stand_in {

struct Step {
  std::string verb;
  std::string argument;
};

// Nothing when no scenario is named or the file cannot be read.
std::optional<std::vector<Step>> read_scenario();

}  // namespace lv::stand_in
