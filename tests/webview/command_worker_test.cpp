#include "webview/command_worker.hpp"
#include "webview/command_workers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "webview/router.hpp"

namespace lv::webview {
namespace {

using namespace std::chrono_literals;

// Stands in for the event loop: tasks posted from any thread, run when the test says so.
class MainLoop {
 public:
  CommandWorker::PostToMain poster() {
    return [this](std::function<void()> task) {
      {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
      }
      posted_.notify_all();
    };
  }
  // Runs posted tasks until `done` holds.
  void run_until(const std::function<bool()>& done) {
    while (!done()) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ASSERT_TRUE(posted_.wait_for(lock, 10s, [this] { return !tasks_.empty(); })) << "nothing was posted";
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }
  // Runs the tasks posted so far.
  void run_pending() {
    for (std::size_t n = pending(); n > 0; --n) {
      std::function<void()> task;
      {
        const std::lock_guard lock(mutex_);
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
    }
  }
  std::size_t pending() {
    const std::lock_guard lock(mutex_);
    return tasks_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

TEST(CommandWorker, BodiesRunOneAtATimeOffTheMainThreadAndRepliesComeBackInOrderOnIt) {
  MainLoop loop;
  CommandWorker worker(loop.poster());
  const auto main_thread = std::this_thread::get_id();

  std::mutex mutex;
  int running = 0;
  int most_at_once = 0;
  std::vector<std::thread::id> body_threads;
  std::vector<int> delivered;
  std::vector<std::thread::id> delivery_threads;
  constexpr int calls = 40;
  for (int i = 0; i < calls; ++i) {
    worker.submit(
        [&, i]() -> Reply {
          {
            const std::lock_guard lock(mutex);
            most_at_once = std::max(most_at_once, ++running);
            body_threads.push_back(std::this_thread::get_id());
          }
          // Early calls take longer, so a second thread or a reordering would show.
          std::this_thread::sleep_for(std::chrono::microseconds((calls - i) * 50));
          {
            const std::lock_guard lock(mutex);
            --running;
          }
          if (i % 3 == 0) return Reply(std::unexpect, "call " + std::to_string(i));
          return Reply(Json(i));
        },
        [&, i](Reply reply) {
          delivery_threads.push_back(std::this_thread::get_id());
          EXPECT_EQ(reply.has_value(), i % 3 != 0);
          delivered.push_back(i);
        });
  }
  loop.run_until([&] { return delivered.size() == std::size_t{calls}; });

  std::vector<int> expected;
  for (int i = 0; i < calls; ++i) expected.push_back(i);
  EXPECT_EQ(delivered, expected);
  EXPECT_EQ(most_at_once, 1);
  ASSERT_EQ(body_threads.size(), std::size_t{calls});
  for (const auto id : body_threads) {
    EXPECT_NE(id, main_thread);
    EXPECT_EQ(id, body_threads.front());  // one worker for the whole life of the app
  }
  for (const auto id : delivery_threads) EXPECT_EQ(id, main_thread);

  // Nothing is delivered twice: whatever is still posted finds nothing left.
  loop.run_pending();
  EXPECT_EQ(delivered.size(), std::size_t{calls});
}

TEST(CommandWorker, MainThreadStaysFreeWhileABodyRuns) {
  MainLoop loop;
  CommandWorker worker(loop.poster());
  std::promise<void> release;
  auto released = release.get_future().share();
  bool answered = false;
  worker.submit(
      [released]() -> Reply {
        released.wait();
        return Reply(Json("late"));
      },
      [&](Reply reply) {
        ASSERT_TRUE(reply);
        EXPECT_EQ(*reply, Json("late"));
        answered = true;
      });
  // submit returned while the body is still blocked: the caller was not held up.
  EXPECT_FALSE(answered);
  EXPECT_EQ(loop.pending(), 0u);
  release.set_value();
  loop.run_until([&] { return answered; });
}

TEST(CommandWorker, StopDropsWaitingBodiesAndDeliversNothingMore) {
  MainLoop loop;
  std::vector<std::string> ran;
  std::vector<std::string> delivered;
  std::promise<void> started;
  std::promise<void> release;
  auto released = release.get_future().share();
  {
    CommandWorker worker(loop.poster());
    worker.submit(
        [&, released]() -> Reply {
          started.set_value();
          released.wait();
          ran.emplace_back("first");
          return Reply(Json(1));
        },
        [&](Reply) { delivered.emplace_back("first"); });
    worker.submit([&]() -> Reply {
      ran.emplace_back("second");
      return Reply(Json(2));
    }, [&](Reply) { delivered.emplace_back("second"); });
    started.get_future().wait();
    std::thread releaser([&] {
      std::this_thread::sleep_for(200ms);
      release.set_value();
    });
    worker.stop();  // waits for the running body
    releaser.join();
    worker.submit([]() -> Reply { return Reply(Json(3)); }, [&](Reply) { delivered.emplace_back("after"); });
  }
  EXPECT_EQ(ran, std::vector<std::string>{"first"});
  loop.run_pending();
  EXPECT_TRUE(delivered.empty());
}

TEST(CommandWorker, RouterSendsHandlerCommandsThroughTheWorkerAndPluginOperationsInPlace) {
  class Now final : public Plugin {
   public:
    std::string_view name() const override { return "now"; }
    Reply call(std::string_view, const Json&) override { return Json("at once"); }
  } plugin;

  MainLoop loop;
  CommandWorker worker(loop.poster());
  std::promise<void> release;
  auto released = release.get_future().share();
  const Router router(
      PermissionTable{.window_pattern = "main", .operations = {"slow", "quick", "quiet", "plugin:now|x"}},
      "lumenvale://localhost",
      [released](std::string_view command, const Json&, const Responder& responder) {
        if (command == "slow") {
          released.wait();
          responder.resolve(Json("slow"));
          return true;
        }
        if (command == "quick") {
          responder.reject("quick");
          responder.resolve(Json("a second answer"));
          return true;
        }
        return command == "quiet";  // takes the call, never answers
      },
      {&plugin}, [&worker](std::string_view, const Json&, std::function<Reply()> body, ReplyFn done) {
        worker.submit(std::move(body), std::move(done));
      });

  const Caller page{.window_label = "main", .origin = "lumenvale://localhost"};
  std::vector<std::string> order;
  const auto record = [&order](Reply reply) { order.push_back(reply ? reply->get<std::string>() : reply.error()); };
  router.route("slow", Json::object(), page, record);
  router.route("quick", Json::object(), page, record);
  router.route("quiet", Json::object(), page, record);
  router.route("missing", Json::object(), page, record);
  router.route("plugin:now|x", Json::object(), page, record);
  EXPECT_EQ(order, std::vector<std::string>{"at once"});
  release.set_value();
  loop.run_until([&] { return order.size() == 5; });
  EXPECT_EQ(order, (std::vector<std::string>{"at once", "slow", "quick", "command quiet gave no answer",
                                             "command missing not found"}));
}


// A blocked lane holds up only its own calls: the other lane's calls run and are answered in their
// order meanwhile, the empty lane answers before submit returns, and every call is answered once.
TEST(CommandWorkers, LanesDoNotWaitForEachOtherAndEachKeepsItsOrder) {
  MainLoop loop;
  CommandWorkers workers(loop.poster());
  std::promise<void> release;
  auto released = release.get_future().share();
  std::vector<std::string> delivered;
  std::map<std::string, std::thread::id> threads;
  std::mutex mutex;
  const auto call = [&](std::string lane, std::string name, bool blocks) {
    workers.submit(
        lane,
        [&, lane, name, blocks, released]() -> Reply {
          if (blocks) released.wait();
          const std::lock_guard lock(mutex);
          threads[name] = std::this_thread::get_id();
          return Reply(Json(name));
        },
        [&](Reply reply) { delivered.push_back(reply->get<std::string>()); });
  };
  call("logo", "logo 1", true);
  call("printers", "list", false);
  call("logo", "logo 2", false);
  call("", "info", false);
  EXPECT_EQ(delivered, std::vector<std::string>{"info"});  // answered in place
  call("printers", "print", false);
  loop.run_until([&] { return delivered.size() == 3; });
  EXPECT_EQ(delivered, (std::vector<std::string>{"info", "list", "print"}));

  release.set_value();
  loop.run_until([&] { return delivered.size() == 5; });
  EXPECT_EQ(delivered, (std::vector<std::string>{"info", "list", "print", "logo 1", "logo 2"}));
  EXPECT_EQ(threads["info"], std::this_thread::get_id());
  EXPECT_EQ(threads["logo 1"], threads["logo 2"]);
  EXPECT_EQ(threads["list"], threads["print"]);
  EXPECT_NE(threads["logo 1"], threads["list"]);
  EXPECT_NE(threads["list"], std::this_thread::get_id());
  loop.run_pending();
  EXPECT_EQ(delivered.size(), 5u);
}

// Many calls on several lanes at once: each lane's answers arrive in its own call order, none twice
// and none lost.
TEST(CommandWorkers, EveryCallIsAnsweredOnceInItsLanesOrder) {
  MainLoop loop;
  CommandWorkers workers(loop.poster());
  const std::vector<std::string> lanes{"a", "b", "c", ""};
  std::map<std::string, std::vector<int>> answered;
  std::size_t total = 0;
  constexpr int calls = 300;
  for (int i = 0; i < calls; ++i) {
    const std::string& lane = lanes[static_cast<std::size_t>(i * 7 % 11) % lanes.size()];
    workers.submit(
        lane,
        [i]() -> Reply {
          std::this_thread::sleep_for(std::chrono::microseconds(i % 5 * 40));
          return Reply(Json(i));
        },
        [&answered, &total, lane](Reply reply) {
          answered[lane].push_back(reply->get<int>());
          ++total;
        });
  }
  loop.run_until([&] { return total == std::size_t{calls}; });
  loop.run_pending();
  std::vector<int> all;
  for (const auto& [lane, order] : answered) {
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "lane " << lane;
    all.insert(all.end(), order.begin(), order.end());
  }
  std::sort(all.begin(), all.end());
  std::vector<int> expected(calls);
  for (int i = 0; i < calls; ++i) expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(all, expected);
  EXPECT_EQ(answered.size(), lanes.size());
}

TEST(CommandWorkers, StopEndsEveryLaneAndLaterCallsAreDropped) {
  MainLoop loop;
  std::vector<std::string> delivered;
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> started;
  {
    CommandWorkers workers(loop.poster());
    workers.submit("slow", [&, released]() -> Reply {
      started.set_value();
      released.wait();
      return Reply(Json(1));
    }, [&](Reply) { delivered.emplace_back("slow"); });
    started.get_future().wait();
    std::thread releaser([&] {
      std::this_thread::sleep_for(100ms);
      release.set_value();
    });
    workers.stop();
    releaser.join();
    workers.submit("", []() -> Reply { return Reply(Json(2)); }, [&](Reply) { delivered.emplace_back("inline"); });
    workers.submit("new", []() -> Reply { return Reply(Json(3)); }, [&](Reply) { delivered.emplace_back("new"); });
  }
  loop.run_pending();
  EXPECT_TRUE(delivered.empty());
}

}  // namespace
}  // namespace lv::webview
