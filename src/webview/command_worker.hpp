#pragma once
// One thread that runs the native command bodies, so a slow command (a logo download, a print)
// never holds up the window; a plugin whose work may block (the stores' files) has one of its own.
// Bodies run one at a time in the order submitted; each reply is handed back on the main thread,
// in the same order, exactly once — a call given up because its page has gone is answered with a
// rejection rather than forgotten, so whoever holds its reply can let go.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "webview/plugin.hpp"

namespace lv::webview {

// Whom a call belongs to: the document that made it (0: none in particular), and whether its body,
// once running, is left to finish when that document goes.
struct CallOwner {
  std::uint64_t document = 0;
  bool finishes_without_page = false;
};

class CommandWorker {
 public:
  using Body = std::function<Reply()>;
  using Deliver = std::function<void(Reply)>;
  // Schedules a task on the main thread; must be safe to call from any thread.
  using PostToMain = std::function<void(std::function<void()>)>;

  using Owner = CallOwner;

  explicit CommandWorker(PostToMain post);
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Called on the main thread; `deliver` is later called there with the body's reply.
  void submit(Body body, Deliver deliver, Owner owner = {});

  // Main thread: the document has gone. Its calls still waiting are answered at once with a
  // rejection, and its running body is asked to stop (see base/cancellation.hpp) unless it finishes
  // without its page; that body's reply is still delivered when it ends.
  void page_gone(std::uint64_t document);

  // Drops the bodies not yet started, asks the running one to stop and waits for it; nothing is
  // delivered after.
  void stop();
  // The first half of stop, which does not wait: several workers are told first, then waited for.
  void request_stop();
  // The second half, with an end: true when the thread ended before `deadline`. A body that is
  // still running then (a print service that never answers) is abandoned with its thread.
  bool wait_stopped(std::chrono::steady_clock::time_point deadline);
  // Unlike stop, lets every body submitted so far run, in order, and then ends the thread; true
  // when that was done before `deadline` (else as wait_stopped). Nothing is submitted after.
  bool finish(std::chrono::steady_clock::time_point deadline);

 private:
  struct Shared;
  // Tasks already posted to the main thread hold the shared part, so they stay safe to run
  // even after the worker is gone.
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace lv::webview
