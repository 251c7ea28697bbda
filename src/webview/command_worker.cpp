/*
 * Runs submitted bodies on one thread and carries their replies back to the main thread. A job
 * leaves `waiting` to run, its reply goes into `finished`, and a posted task empties that list by
 * calling the deliverers. One mutex guards both queues, the state flags and the running body's
 * owner; it is not held while a body runs, so a slow one does not block `submit`.
 */
#include "webview/command_worker.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "base/cancellation.hpp"

namespace lv::webview {

// Owned jointly by the worker, its thread and the posted tasks, so whichever ends last frees it.
struct CommandWorker::Shared {
  struct Job {
    Body body;
    Deliver deliver;
    Owner owner;
  };

  PostToMain post;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable ended;
  std::deque<Job> waiting;
  std::deque<std::pair<Deliver, Reply>> finished;
  // The running body's owner and flag, while one runs.
  std::shared_ptr<CancelFlag> running_flag;
  Owner running_owner;
  bool stopping = false;
  bool finishing = false;  // the bodies waiting run, then the thread ends
  bool done = false;

  void work(const std::shared_ptr<Shared>& self) {
    run(self);
    // Set under the lock after `run` has returned by whichever path, so `wait_stopped` cannot miss
    // the signal.
    const std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  }

  void run(const std::shared_ptr<Shared>& self) {
    for (;;) {
      Job job;
      const auto flag = std::make_shared<CancelFlag>();
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || finishing || !waiting.empty(); });
        // `stopping` ends the loop even with bodies waiting; `finishing` ends it only once the
        // queue is empty.
        if (stopping || waiting.empty()) return;
        job = std::move(waiting.front());
        waiting.pop_front();
        running_flag = flag;
        running_owner = job.owner;
      }
      Reply reply = [&] {
        const cancellation::Scope scope(flag.get());
        return job.body();
      }();
      {
        const std::lock_guard lock(mutex);
        running_flag.reset();
        // `request_stop` has already cleared `finished`, so a reply added now would be delivered
        // after the stop.
        if (stopping) return;
        finished.emplace_back(std::move(job.deliver), std::move(reply));
      }
      // The replies travel through our own list, so their order never rests on the main loop's.
      post([self] { self->deliver_finished(); });
    }
  }

  // Main thread: hands over every finished reply, oldest first.
  void deliver_finished() {
    // Each reply posts its own task, but one run takes all there are: if two are ready, the first
    // task delivers both and the second finds nothing.
    for (;;) {
      std::pair<Deliver, Reply> next;
      {
        const std::lock_guard lock(mutex);
        if (finished.empty()) return;
        next = std::move(finished.front());
        finished.pop_front();
      }
      next.first(std::move(next.second));
    }
  }
};

CommandWorker::CommandWorker(PostToMain post) : shared_(std::make_shared<Shared>()) {
  // `post` is set before the thread starts, since the thread reads it without the lock.
  shared_->post = std::move(post);
  thread_ = std::thread([shared = shared_] { shared->work(shared); });
}

CommandWorker::~CommandWorker() { stop(); }

void CommandWorker::submit(Body body, Deliver deliver, Owner owner) {
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stopping || shared_->finishing) return;
    shared_->waiting.push_back({std::move(body), std::move(deliver), owner});
  }
  shared_->wake.notify_one();
}

void CommandWorker::page_gone(std::uint64_t document) {
  std::vector<Deliver> dropped;
  {
    const std::lock_guard lock(shared_->mutex);
    std::erase_if(shared_->waiting, [&](Shared::Job& job) {
      if (job.owner.document != document) return false;
      dropped.push_back(std::move(job.deliver));
      return true;
    });
    // The flag is tested first because `running_owner` keeps the last job's value after its body
    // has ended.
    if (shared_->running_flag && shared_->running_owner.document == document &&
        !shared_->running_owner.finishes_without_page)
      shared_->running_flag->cancel();
  }
  // Answered outside the lock: a deliverer may submit again.
  for (Deliver& deliver : dropped) deliver(Reply(std::unexpect, cancelled_text));
}

void CommandWorker::request_stop() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->waiting.clear();
    shared_->finished.clear();
    if (shared_->running_flag) shared_->running_flag->cancel();
  }
  shared_->wake.notify_one();
}

bool CommandWorker::wait_stopped(std::chrono::steady_clock::time_point deadline) {
  bool ended = false;
  {
    std::unique_lock lock(shared_->mutex);
    ended = shared_->ended.wait_until(lock, deadline, [this] { return shared_->done; });
  }
  if (thread_.joinable()) {
    if (ended)
      thread_.join();
    else
      thread_.detach();  // it holds the shared part, so it stays safe to finish on its own
  }
  return ended;
}

bool CommandWorker::finish(std::chrono::steady_clock::time_point deadline) {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->finishing = true;
  }
  shared_->wake.notify_one();
  return wait_stopped(deadline);
}

void CommandWorker::stop() {
  request_stop();
  // After `wait_stopped` the thread is no longer joinable, so the destructor's call returns
  // without waiting.
  if (thread_.joinable()) thread_.join();
}

}  // namespace lv::webview
