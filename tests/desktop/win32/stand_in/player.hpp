#pragma once
// Plays the runtime's side on the thread that started it: its own message-only window runs the
// runtime's deferred work (completions, navigations) and the scenario's steps from that thread's
// message loop, which is the app's, as the real runtime does.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "base/reply.hpp"
#include "stand_in/controller.hpp"
#include "stand_in/scenario.hpp"

namespace lv::stand_in {

class Player {
 public:
  // Made on the thread that started the runtime; false when its window cannot be made.
  bool open(std::vector<Step> steps);

  // Runs `task` later from the message loop.
  void post(std::function<void()> task);

  void attach(ComPtr<Controller> controller) { controller_ = std::move(controller); }
  // A document was created in the view: the steps start after the first.
  void document_created();
  std::size_t documents_created() const { return documents_; }
  // The app posted a web message to the page.
  void message_posted();

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void next();
  // Plays a step; false when it waits for the app.
  bool play(const Step& step);
  bool waited();
  // Plays no further step until `done` holds; `what` names it in the fault logged when it does
  // not within the limit.
  void wait_until(std::function<bool()> done, Json what);
  void change_dpi(UINT dpi);
  void activate();

  HWND window_ = nullptr;
  std::vector<Step> steps_;
  std::size_t at_ = 0;
  bool started_ = false;
  bool waiting_ = false;
  std::function<bool()> awaited_;
  Json awaited_what_;
  ULONGLONG wait_deadline_ = 0;
  std::size_t documents_ = 0;
  std::size_t messages_posted_ = 0;
  ComPtr<Controller> controller_;
};

}  // namespace lv::stand_in
