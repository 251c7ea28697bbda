#pragma once
// The workers that run the native command bodies, one thread a lane. Calls on one lane run one at a
// time and are answered in the order they were made, exactly once; calls on different lanes never
// wait for each other. The empty lane runs a body at once on the main thread, for commands that
// never block.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "webview/command_worker.hpp"

namespace lv::webview {

class CommandWorkers {
 public:
  explicit CommandWorkers(CommandWorker::PostToMain post) : post_(std::move(post)) {}

  // Called on the main thread; `deliver` is called there with the body's reply. A lane's worker
  // starts with its first call.
  void submit(std::string_view lane, CommandWorker::Body body, CommandWorker::Deliver deliver,
              CommandWorker::Owner owner = {});

  // The document has gone: on every lane (see CommandWorker::page_gone).
  void page_gone(std::uint64_t document);

  // Stops every worker (see CommandWorker::stop), waiting for running bodies until `deadline`;
  // nothing is delivered after. False when a body was still running then and was abandoned.
  bool stop(std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

 private:
  CommandWorker::PostToMain post_;
  std::map<std::string, std::unique_ptr<CommandWorker>, std::less<>> workers_;
  bool stopped_ = false;
};

}  // namespace lv::webview
