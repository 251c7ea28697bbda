#pragma once
// One thread that runs the native command bodies, so a slow command (a logo download, a print)
// never holds up the window. Bodies run one at a time in the order submitted; each reply is handed
// back on the main thread, in the same order, exactly once.
#include <functional>
#include <memory>
#include <thread>

#include "webview/plugin.hpp"

namespace lv::webview {

class CommandWorker {
 public:
  using Body = std::function<Reply()>;
  using Deliver = std::function<void(Reply)>;
  // Schedules a task on the main thread; must be safe to call from any thread.
  using PostToMain = std::function<void(std::function<void()>)>;

  explicit CommandWorker(PostToMain post);
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Called on the main thread; `deliver` is later called there with the body's reply.
  void submit(Body body, Deliver deliver);

  // Drops the bodies not yet started and waits for the running one; nothing is delivered after.
  void stop();
  // The first half of stop, which does not wait: several workers are told first, then waited for.
  void request_stop();

 private:
  struct Shared;
  // Tasks already posted to the main thread hold the shared part, so they stay safe to run
  // even after the worker is gone.
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace lv::webview
