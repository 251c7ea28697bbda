#pragma once
// Plays the runtime's side on the thread that started it: its own message-only window runs the
// runtime's deferred work (completions, navigations) and the scenario's steps from that thread's
// message loop, which is the app's, as the real runtime does.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <vector>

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
  // The app posted a web message to the page.
  void message_posted();

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void next();
  // Plays a step; false when it waits for the app.
  bool play(const Step& step);
  bool waited();
  void change_dpi(UINT dpi);

  HWND window_ = nullptr;
  std::vector<Step> steps_;
  std::size_t at_ = 0;
  bool started_ = false;
  bool waiting_ = false;
  std::size_t wait_for_ = 0;  // web messages from the app in all
  ULONGLONG wait_deadline_ = 0;
  std::size_t messages_posted_ = 0;
  ComPtr<Controller> controller_;
};

}  // namespace lv::stand_in
