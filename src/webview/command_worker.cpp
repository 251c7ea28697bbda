#include "webview/command_worker.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace lv::webview {

struct CommandWorker::Shared {
  struct Job {
    Body body;
    Deliver deliver;
  };

  PostToMain post;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> waiting;
  std::deque<std::pair<Deliver, Reply>> finished;
  bool stopping = false;

  void work(const std::shared_ptr<Shared>& self) {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return stopping || !waiting.empty(); });
        if (stopping) return;
        job = std::move(waiting.front());
        waiting.pop_front();
      }
      Reply reply = job.body();
      {
        const std::lock_guard lock(mutex);
        if (stopping) return;
        finished.emplace_back(std::move(job.deliver), std::move(reply));
      }
      // The replies travel through our own list, so their order never rests on the main loop's.
      post([self] { self->deliver_finished(); });
    }
  }

  // Main thread: hands over every finished reply, oldest first.
  void deliver_finished() {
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
  shared_->post = std::move(post);
  thread_ = std::thread([shared = shared_] { shared->work(shared); });
}

CommandWorker::~CommandWorker() { stop(); }

void CommandWorker::submit(Body body, Deliver deliver) {
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->waiting.push_back({std::move(body), std::move(deliver)});
  }
  shared_->wake.notify_one();
}

void CommandWorker::request_stop() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
    shared_->waiting.clear();
    shared_->finished.clear();
  }
  shared_->wake.notify_one();
}

void CommandWorker::stop() {
  request_stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace lv::webview
