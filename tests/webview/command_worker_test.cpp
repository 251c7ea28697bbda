/*
 * Checks how command bodies leave the main thread and how their replies come back to it. submit
 * queues a body, a worker thread runs it, and its reply is posted to the MainLoop, so the test
 * sees it once it runs the loop. CommandWorkers does this with a separate queue and thread for
 * each named lane. Bodies are held back with a promise where a test needs one to be running at a
 * certain moment. The lists filled by reply callbacks need no lock, since those callbacks run on
 * the main thread.
 */
#include "webview/command_worker.hpp"
#include "webview/command_workers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/cancellation.hpp"
#include "webview/main_loop.hpp"
#include "webview/router.hpp"

namespace lv::webview {
namespace {

using namespace std::chrono_literals;

TEST(CommandWorker, BodiesRunOneAtATimeOffTheMainThreadAndRepliesComeBackInOrderOnIt) {
  MainLoop loop;
  // Declared after the loop and so destroyed before it: the worker posts into the loop as long as
  // its thread lives.
  CommandWorker worker(loop.poster());
  const auto main_thread = std::this_thread::get_id();

  // Guards what the bodies write: running, most_at_once and body_threads.
  std::mutex mutex;
  int running = 0;
  int most_at_once = 0;
  std::vector<std::thread::id> body_threads;
  std::vector<int> delivered;
  std::vector<std::thread::id> delivery_threads;
  constexpr int calls = 40;
  for (int i = 0; i < calls; ++i) {
    // The call number is captured by value because the body runs after the loop variable has moved
    // on.
    worker.submit(
        [&, i]() -> Reply {
          {
            const std::lock_guard lock(mutex);
            // The lock is released before the sleep. Held across it, it would itself keep two
            // bodies apart, and most_at_once could never reach 2.
            most_at_once = std::max(most_at_once, ++running);
            body_threads.push_back(std::this_thread::get_id());
          }
          // Early calls take longer, so a second thread or a reordering would show.
          std::this_thread::sleep_for(std::chrono::microseconds((calls - i) * 50));
          {
            const std::lock_guard lock(mutex);
            --running;
          }
          // Calls 0, 3, 6 and so on fail, which shows that errors keep their place among the
          // values.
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
  // All replies are in, so no body is still writing and the list is read without the lock.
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
  // A shared future can be copied into the body, and with it the body itself can be copied.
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
  // Nothing has been posted either, so the missing answer is not just one that the loop has yet to
  // deliver.
  EXPECT_EQ(loop.pending(), 0u);
  // Has to come before run_until, because this thread is the only one that can free the body.
  release.set_value();
  loop.run_until([&] { return answered; });
}

TEST(CommandWorker, StopDropsWaitingBodiesAndDeliversNothingMore) {
  MainLoop loop;
  std::vector<std::string> ran;
  std::vector<std::string> delivered;
  // Tells that the first body has been taken from the queue. If stop came earlier, that body would
  // be dropped as well and ran would stay empty.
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
    // stop blocks this thread until the running body ends, so another thread has to release it.
    // The delay gives stop time to begin waiting.
    std::thread releaser([&] {
      std::this_thread::sleep_for(200ms);
      release.set_value();
    });
    worker.stop();  // waits for the running body
    releaser.join();
    // After stop a call is neither run nor answered.
    worker.submit([]() -> Reply { return Reply(Json(3)); }, [&](Reply) { delivered.emplace_back("after"); });
  }
  // The first body ran to its end, which shows that stop waited for it, yet its reply is not
  // delivered below.
  EXPECT_EQ(ran, std::vector<std::string>{"first"});
  loop.run_pending();
  EXPECT_TRUE(delivered.empty());
}

// Unlike stop, finishing lets every body already submitted run, in order, with its reply delivered;
// then the thread ends, and a later submit is not run.
TEST(CommandWorker, FinishRunsEveryBodyAlreadySubmittedThenEnds) {
  MainLoop loop;
  std::vector<int> ran;
  std::vector<int> delivered;
  std::promise<void> release;
  auto released = release.get_future().share();
  CommandWorker worker(loop.poster());
  for (int i = 1; i <= 3; ++i) {
    worker.submit(
        [&ran, released, i]() -> Reply {
          // Only the first body blocks, so the other two are still in the queue when finish is
          // called and have to be run by it.
          if (i == 1) released.wait();
          ran.push_back(i);
          return Reply(Json(i));
        },
        [&delivered](Reply reply) { delivered.push_back(reply->get<int>()); });
  }
  std::thread releaser([&] {
    std::this_thread::sleep_for(100ms);
    release.set_value();
  });
  // The deadline is far beyond the 100 ms release, so true means that the queue was emptied and
  // the thread ended in time.
  EXPECT_TRUE(worker.finish(std::chrono::steady_clock::now() + 10s));
  releaser.join();
  worker.submit([&ran]() -> Reply { ran.push_back(4); return Reply(Json(4)); }, [](Reply) {});
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  loop.run_pending();
  // Replies posted before the thread ended can still be delivered; the fourth call appears in
  // neither list.
  EXPECT_EQ(delivered, (std::vector<int>{1, 2, 3}));
}

TEST(CommandWorker, FinishGivesUpOnABodyStillRunningAtTheDeadline) {
  MainLoop loop;
  std::promise<void> release;
  auto released = release.get_future().share();
  // Shared with the bodies, because the abandoned thread goes on after this test's variables are
  // gone; a reference to a local counter would then dangle.
  auto ran = std::make_shared<std::atomic<int>>(0);
  {
    CommandWorker worker(loop.poster());
    worker.submit([released, ran]() -> Reply {
      released.wait();  // a disk that does not answer
      ++*ran;
      return Reply(Json(1));
    }, [](Reply) {});
    worker.submit([ran]() -> Reply { ++*ran; return Reply(Json(2)); }, [](Reply) {});
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(worker.finish(before + 200ms));
    // Only the lower limit is checked: finish must not give up early, while a busy machine may
    // make it return later.
    EXPECT_GE(std::chrono::steady_clock::now() - before, 200ms);
    // The first body is still blocked and the second must not overtake it, so neither has counted.
    EXPECT_EQ(*ran, 0);
  }
  release.set_value();  // the abandoned thread goes on alone with what it holds
}

TEST(CommandWorker, RouterSendsCommandsThroughTheWorkerAndPluginOperationsInPlace) {
  // Declared before the router, which is given a pointer to it.
  class Now final : public Plugin {
   public:
    std::string_view name() const override { return "now"; }
    Reply call(std::string_view, const Json&) override { return Json("at once"); }
  } plugin;

  MainLoop loop;
  CommandWorker worker(loop.poster());
  std::promise<void> release;
  auto released = release.get_future().share();
  // The first command blocks and the second fails, so both kinds of reply pass through the worker.
  // The lane has no effect here, since the function given to the router sends each call to the
  // same worker.
  const NativeCommand commands[] = {{.name = "slow",
                                     .lane = "one",
                                     .body =
                                         [released](const Json&) {
                                           released.wait();
                                           return Reply(Json("slow"));
                                         }},
                                    {.name = "quick", .lane = "one", .body = [](const Json&) {
                                       return Reply(std::unexpect, "quick");
                                     }}};
  const Router router(
      PermissionTable{.window_pattern = "main", .operations = {"slow", "quick", "plugin:now|x"}},
      PageOrigins{.app = "lumenvale://localhost", .dev_server = {}}, commands, {&plugin},
      [&worker](const NativeCommand&, const Caller&, std::function<Reply()> body, ReplyFn done) {
        worker.submit(std::move(body), std::move(done));
      });

  // Label and origin match the permission table and the app's origin, so the listed operations are
  // allowed.
  const Caller page{.window_label = "main", .origin = "lumenvale://localhost"};
  std::vector<std::string> order;
  // Puts values and errors into one list, so that the order of answers can be compared across
  // both.
  const auto record = [&order](Reply reply) { order.push_back(reply ? reply->get<std::string>() : reply.error()); };
  router.route("slow", Json::object(), page, record);
  router.route("quick", Json::object(), page, record);
  router.route("missing", Json::object(), page, record);  // no row: nothing to run, answered at once
  router.route("plugin:now|x", Json::object(), page, record);
  // The last two calls overtake the first two: they do not go through the worker, which is still
  // held by "slow".
  EXPECT_EQ(order, (std::vector<std::string>{"command missing not found", "at once"}));
  release.set_value();
  loop.run_until([&] { return order.size() == 4; });
  EXPECT_EQ(order, (std::vector<std::string>{"command missing not found", "at once", "slow", "quick"}));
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
  // Lane, name and flag are copied into the body, because it may run after this helper has
  // returned.
  const auto call = [&](std::string lane, std::string name, bool blocks) {
    workers.submit(
        lane,
        [&, lane, name, blocks, released]() -> Reply {
          // Waits before taking the lock. The other way round, the blocked logo body would hold
          // the mutex and stop the printers lane too.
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
  // Three answers are all that can arrive now, since both logo calls stand behind the blocked one.
  loop.run_until([&] { return delivered.size() == 3; });
  EXPECT_EQ(delivered, (std::vector<std::string>{"info", "list", "print"}));

  release.set_value();
  loop.run_until([&] { return delivered.size() == 5; });
  EXPECT_EQ(delivered, (std::vector<std::string>{"info", "list", "print", "logo 1", "logo 2"}));
  // With all five calls answered no body is running, so the map is read without the lock.
  EXPECT_EQ(threads["info"], std::this_thread::get_id());
  EXPECT_EQ(threads["logo 1"], threads["logo 2"]);
  EXPECT_EQ(threads["list"], threads["print"]);
  // Equal threads within a lane and different ones between lanes show that each of these lanes has
  // a thread of its own.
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
    // Mixes the lanes in a pattern that repeats after 11 calls: for i = 3, 21 % 11 is 10 and 10 %
    // 4 is 2, which is lane "c"; for i = 1 it is 7 and then 3, the empty lane.
    const std::string& lane = lanes[static_cast<std::size_t>(i * 7 % 11) % lanes.size()];
    workers.submit(
        lane,
        [i]() -> Reply {
          // Bodies take from 0 to 160 microseconds, so lanes overtake each other. In the empty
          // lane this sleep is on the main thread.
          std::this_thread::sleep_for(std::chrono::microseconds(i % 5 * 40));
          return Reply(Json(i));
        },
        [&answered, &total, lane](Reply reply) {
          answered[lane].push_back(reply->get<int>());
          ++total;
        });
  }
  loop.run_until([&] { return total == std::size_t{calls}; });
  // Runs whatever is still posted, so that a second delivery of some call would show in the lists.
  loop.run_pending();
  std::vector<int> all;
  for (const auto& [lane, order] : answered) {
    // Calls are submitted with rising numbers, so a sorted list means that the lane kept its
    // order.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "lane " << lane;
    all.insert(all.end(), order.begin(), order.end());
  }
  std::sort(all.begin(), all.end());
  std::vector<int> expected(calls);
  for (int i = 0; i < calls; ++i) expected[static_cast<std::size_t>(i)] = i;
  // After sorting, a lost call leaves a gap and a doubled one a repeat; either makes the list
  // differ from 0 to 299.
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
      // Makes sure that the body is running when stop is called, so stop has something to wait
      // for.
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
    // After stop even the empty lane, which otherwise answers before submit returns, gives no
    // answer.
    workers.submit("", []() -> Reply { return Reply(Json(2)); }, [&](Reply) { delivered.emplace_back("inline"); });
    workers.submit("new", []() -> Reply { return Reply(Json(3)); }, [&](Reply) { delivered.emplace_back("new"); });
  }
  loop.run_pending();
  EXPECT_TRUE(delivered.empty());
}

// A page that goes takes its calls with it: its waiting call is answered at once with the
// rejection, its running download-like body sees the request to stop, a body that finishes without
// its page (a print) is not asked, and another page's calls run untouched. Every call is answered.
TEST(CommandWorker, PageGoneDropsItsWaitingCallsAndStopsItsRunningOne) {
  struct Case {
    const char* name;
    bool finishes_without_page;
    std::uint64_t gone;  // the document that goes; the running call is document 1's
    bool running_stopped;
  };
  // The running body is asked to stop only when its own document goes and it does not finish
  // without its page. The first row alone meets both conditions.
  const Case cases[] = {{"download of the gone page", false, 1, true},
                        {"print of the gone page", true, 1, false},
                        {"another page goes", false, 2, false}};
  for (const Case& c : cases) {
    MainLoop loop;
    CommandWorker worker(loop.poster());
    std::promise<void> started;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::map<std::string, std::string> answers;
    const auto answer = [&answers](std::string name) {
      // Values are stored as JSON text and errors as they are, so "finished" in quotes is a value
      // and stopped without them is an error.
      return [&answers, name](Reply reply) { answers[name] = reply ? reply->dump() : reply.error(); };
    };
    worker.submit(
        [&started, released]() -> Reply {
          started.set_value();
          // Waits like a transfer: until released or given up.
          while (released.wait_for(1ms) != std::future_status::ready)
            if (cancellation::requested()) return Reply(std::unexpect, "stopped");
          return Reply(Json("finished"));
        },
        answer("running"), {.document = 1, .finishes_without_page = c.finishes_without_page});
    worker.submit([] { return Reply(Json("page 1 waiting")); }, answer("waiting 1"), {.document = 1});
    worker.submit([] { return Reply(Json("page 2")); }, answer("waiting 2"), {.document = 2});
    // Without this wait the first call could still be in the queue and would be treated as a
    // waiting one.
    started.get_future().wait();

    worker.page_gone(c.gone);
    if (c.gone == 1) {
      // The loop has not run since page_gone, so the rejection was delivered inside that call.
      EXPECT_EQ(answers["waiting 1"], cancelled_text) << c.name << ": answered before the worker moves on";
    } else {
      // Uses count because reading with [] would insert an empty answer, and the wait for three
      // answers below would then end too soon.
      EXPECT_EQ(answers.count("waiting 1"), 0U) << c.name;
    }
    // When the body should be stopped, the release is held back until its answer is in, so only
    // the request to stop can have ended it.
    if (!c.running_stopped) release.set_value();
    loop.run_until([&] { return answers.size() == 3; });
    EXPECT_EQ(answers["running"], c.running_stopped ? "stopped" : "\"finished\"") << c.name;
    // In the last row document 2 goes, so its waiting call gets the rejection while both calls of
    // document 1 run.
    EXPECT_EQ(answers["waiting 2"], c.gone == 2 ? cancelled_text : "\"page 2\"") << c.name;
    if (c.gone != 1) {
      EXPECT_EQ(answers["waiting 1"], "\"page 1 waiting\"") << c.name;
    }
    if (c.running_stopped) release.set_value();
  }
}

// Closing does not wait for ever: a body that never ends is abandoned at the deadline, and a body
// that heeds the request to stop lets stop return at once.
TEST(CommandWorkers, StopWaitsForRunningBodiesOnlyUntilTheDeadline) {
  MainLoop loop;
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> started_stuck;
  std::promise<void> started_heeding;
  {
    CommandWorkers workers(loop.poster());
    // The part after the wait uses only the copied future, so the body can end after this
    // function's other variables are gone.
    workers.submit("stuck", [&started_stuck, released]() -> Reply {
      started_stuck.set_value();
      released.wait();  // a print service that never answers
      return Reply(Json(1));
    }, [](Reply) {});
    workers.submit("heeding", [&started_heeding]() -> Reply {
      started_heeding.set_value();
      while (!cancellation::requested()) std::this_thread::sleep_for(1ms);
      return Reply(Json(2));
    }, [](Reply) {});
    started_stuck.get_future().wait();
    started_heeding.get_future().wait();
    const auto before = std::chrono::steady_clock::now();
    // One lane that does not end is enough for false, although the heeding one has ended.
    EXPECT_FALSE(workers.stop(before + 200ms));
    EXPECT_GE(std::chrono::steady_clock::now() - before, 200ms);
  }
  release.set_value();  // the abandoned body ends on its own thread, which holds what it needs

  CommandWorkers workers(loop.poster());
  std::promise<void> started;
  // No promise can free this body, so a true result within the deadline shows that stop made the
  // request which its loop looks for.
  workers.submit("heeding", [&started]() -> Reply {
    started.set_value();
    while (!cancellation::requested()) std::this_thread::sleep_for(1ms);
    return Reply(Json(2));
  }, [](Reply) {});
  started.get_future().wait();
  EXPECT_TRUE(workers.stop(std::chrono::steady_clock::now() + 10s));
}

}  // namespace
}  // namespace lv::webview
