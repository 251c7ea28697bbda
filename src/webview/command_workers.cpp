#include "webview/command_workers.hpp"

namespace lv::webview {

void CommandWorkers::submit(std::string_view lane, CommandWorker::Body body, CommandWorker::Deliver deliver) {
  if (stopped_) return;
  if (lane.empty()) {
    deliver(body());
    return;
  }
  auto it = workers_.find(lane);
  if (it == workers_.end()) it = workers_.emplace(std::string(lane), std::make_unique<CommandWorker>(post_)).first;
  it->second->submit(std::move(body), std::move(deliver));
}

void CommandWorkers::stop() {
  stopped_ = true;
  for (auto& [lane, worker] : workers_) worker->request_stop();
  for (auto& [lane, worker] : workers_) worker->stop();
}

}  // namespace lv::webview
