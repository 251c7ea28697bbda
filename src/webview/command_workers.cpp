/*
 * Routes each call to the worker of its lane, creating that worker on first use, and passes page
 * changes and stops on to them all.
 */
#include "webview/command_workers.hpp"

namespace lv::webview {

void CommandWorkers::submit(std::string_view lane, CommandWorker::Body body, CommandWorker::Deliver deliver,
                            CommandWorker::Owner owner) {
  if (stopped_) return;
  if (lane.empty()) {
    deliver(body());
    return;
  }
  auto it = workers_.find(lane);
  if (it == workers_.end()) it = workers_.emplace(std::string(lane), std::make_unique<CommandWorker>(post_)).first;
  it->second->submit(std::move(body), std::move(deliver), owner);
}

void CommandWorkers::page_gone(std::uint64_t document) {
  for (auto& [lane, worker] : workers_) worker->page_gone(document);
}

bool CommandWorkers::stop(std::chrono::steady_clock::time_point deadline) {
  stopped_ = true;
  for (auto& [lane, worker] : workers_) worker->request_stop();
  bool all_ended = true;
  // The wait stands left of `&&` so that it runs for every worker, even after one has missed the
  // deadline.
  for (auto& [lane, worker] : workers_) all_ended = worker->wait_stopped(deadline) && all_ended;
  return all_ended;
}

}  // namespace lv::webview
