// What the real scheduler tells of a queue, and every conversation with it given an end: the
// listing's `online`, `state` and `reasons` for each way a queue can be kept from printing, and
// the listing and a receipt against a scheduler that is stopped or frozen, each answering within
// the bound with the real cause, so that the printer worker is free again.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "printing/cups_printing_fixture.hpp"

namespace lv::printing {
namespace {

using namespace std::chrono_literals;
using testing::Clock;
using testing::CupsPrinting;
using testing::print;
using testing::reply_failed;
using testing::reply_ok;
using testing::tool;

struct Listed {
  nlohmann::json printers;  // the reply
  std::string log;          // standard error: why the list is short
};

Listed list() {
  const auto run = tool({LVCTL_PATH, "invoke", "lv_list_printers"});
  EXPECT_EQ(run.exit_code, 0U) << run.err;
  return {nlohmann::json::parse(run.out), run.err};
}

nlohmann::json entry(const nlohmann::json& printers, std::string_view id) {
  for (const auto& p : printers)
    if (p["id"] == id) return p;
  return nullptr;
}

struct QueueCase {
  std::string label;
  std::vector<std::vector<std::string>> commands;  // CUPS tools; "SERVER" and "QUEUE" stand in
  std::string state;
  std::vector<std::string> reasons;
  std::string reply;  // of a receipt sent then: "" handed over, else the failure's message
};

class CupsQueueState : public CupsPrinting, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(CupsQueueState, IsListedAsTheSchedulerKnowsItAndPrintsOrSaysWhyNot) {
  for (std::vector<std::string> command : GetParam().commands) {
    for (std::string& arg : command) {
      if (arg == "SERVER") arg = cups->server();
      if (arg == "QUEUE") arg = queue;
    }
    const auto run = tool(command);
    ASSERT_EQ(run.exit_code, 0U) << run.out << run.err;
  }
  const Listed listed = list();
  const auto listed_entry = entry(listed.printers, queue);
  ASSERT_TRUE(listed_entry.is_object()) << listed.printers.dump() << listed.log;
  EXPECT_EQ(listed_entry["state"], GetParam().state);
  EXPECT_EQ(listed_entry["online"], GetParam().state == "ready");
  EXPECT_EQ(listed_entry["reasons"], nlohmann::json(GetParam().reasons));
  EXPECT_EQ(listed.printers.back()["id"], "preview-pdf");
  EXPECT_EQ(listed.log, "");

  const auto run = print(queue, "Hello", "Order 7");
  EXPECT_EQ(run.out, GetParam().reply.empty() ? reply_ok(queue, 1) : reply_failed(GetParam().reply));
}

using Commands = std::vector<std::vector<std::string>>;
INSTANTIATE_TEST_SUITE_P(
    Queues, CupsQueueState,
    ::testing::Values(
        QueueCase{"ready", {}, "ready", {}, ""},
        // A disabled queue still takes jobs: they wait in it until it is enabled.
        QueueCase{"disabled", Commands{{"cupsdisable", "-h", "SERVER", "QUEUE"}}, "paused", {"paused"}, ""},
        QueueCase{"rejecting",
                  Commands{{"cupsreject", "-h", "SERVER", "QUEUE"}},
                  "rejecting",
                  {},
                  "Print handoff failed: Destination \"Kitchen_Receipt\" is not accepting jobs."},
        QueueCase{"disabled_and_rejecting",
                  Commands{{"cupsdisable", "-h", "SERVER", "QUEUE"}, {"cupsreject", "-h", "SERVER", "QUEUE"}},
                  "paused",
                  {"paused"},
                  "Print handoff failed: Destination \"Kitchen_Receipt\" is not accepting jobs."},
        QueueCase{"enabled_again",
                  Commands{{"cupsdisable", "-h", "SERVER", "QUEUE"}, {"cupsenable", "-h", "SERVER", "QUEUE"}},
                  "ready",
                  {},
                  ""}),
    [](const auto& c) { return c.param.label; });

TEST_F(CupsPrinting, AQueueDeletedAfterTheListingFailsWithTheSchedulersMessage) {
  ASSERT_TRUE(entry(list().printers, queue).is_object());
  const auto removed = tool({"lpadmin", "-h", cups->server(), "-x", queue});
  ASSERT_EQ(removed.exit_code, 0U) << removed.err;
  EXPECT_TRUE(entry(list().printers, queue).is_null());
  EXPECT_EQ(print(queue, "Hello", "Order 7").out,
            reply_failed("Print handoff failed: The printer or class does not exist."));
}

// The listing, then a receipt, as the printer worker would run them one after the other: each is
// answered within the bound (plus the start of lvctl) with the cause, so neither waits on the other.
struct ServiceFault {
  std::string label;
  std::function<void(testing::PrivateCups&)> apply;
  std::string cause;  // after "The print service at HOST:PORT" / "... at HOST:PORT: "
};

class CupsServiceFault : public CupsPrinting, public ::testing::WithParamInterface<ServiceFault> {};

TEST_P(CupsServiceFault, IsAnsweredWithinTheBoundNamingTheCause) {
  GetParam().apply(*cups);
  const std::string cause = [&] {
    std::string text = GetParam().cause;
    text.replace(text.find("SERVER"), 6, cups->server());
    return text;
  }();
  constexpr auto bound = std::chrono::seconds(platform::print_service_timeout_s) + 5s;

  const auto listing_start = Clock::now();
  const Listed listed = list();
  EXPECT_LT(Clock::now() - listing_start, bound);
  EXPECT_EQ(listed.printers.dump(), nlohmann::json::parse(R"([{"id":"preview-pdf","display_name":"Preview PDF",)"
                                                          R"("native_id":"preview-pdf","online":true,"width_mm":80,)"
                                                          R"("state":"ready","reasons":[]}])").dump());
  EXPECT_EQ(listed.log, "Lumenvale: printer listing: " + cause + "\n");

  const auto print_start = Clock::now();
  const auto printed = print(queue, "Hello", "Order 7");
  EXPECT_LT(Clock::now() - print_start, bound);
  EXPECT_EQ(printed.out, reply_failed("Print handoff failed: " + cause));
  EXPECT_EQ(printer.jobs_received(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CupsServiceFault,
    ::testing::Values(ServiceFault{"stopped", [](testing::PrivateCups& c) { c.stop(); },
                                   "Cannot reach the print service at SERVER: Connection refused (os error 111)"},
                      ServiceFault{"frozen", [](testing::PrivateCups& c) { c.freeze(); },
                                   "The print service at SERVER did not answer within 10 s"}),
    [](const auto& c) { return c.param.label; });

}  // namespace
}  // namespace lv::printing
