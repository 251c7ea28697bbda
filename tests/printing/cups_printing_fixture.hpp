#pragma once
// A private CUPS scheduler with one raw queue, "Kitchen_Receipt", whose device is a socket to a
// listener of the test (playing a network receipt printer); lvctl, started by the tests, reaches
// this scheduler only.
#include <cups/cups.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/private_cups.hpp"
#include "support/scoped_env.hpp"

namespace lv::testing {

// One receipt job through the real lvctl, which reaches the scheduler named by CUPS_SERVER.
inline platform::ProcessOutcome print(const std::string& printer_id, const std::string& text, const std::string& job) {
  const nlohmann::json args{
      {"request", {{"printer_id", printer_id}, {"html", "<p>receipt</p>"}, {"text", text}, {"job_name", job}}}};
  return tool({LVCTL_PATH, "invoke", "lv_print_html", args.dump()});
}

// The replies lvctl writes for a handed-over job and for a failed one.
inline std::string reply_ok(const std::string& printer_id, int job_id) {
  return R"({"ok":true,"error_message":null,"native_job_id":)" + nlohmann::json("lp:" + printer_id).dump() +
         R"(,"job_id":)" + std::to_string(job_id) + "}\n";
}
inline std::string reply_failed(const std::string& message) {
  return R"({"ok":false,"error_message":)" + nlohmann::json(message).dump() + R"(,"native_job_id":null,"job_id":null})" "\n";
}

struct JobSeen {
  int id;
  std::string title;
  ipp_jstate_t state;
};

class CupsPrinting : public ::testing::Test {
 protected:
  static constexpr const char* queue = "Kitchen_Receipt";

  TempFolder root{"lv-cups"};
  ReceiptPrinterListener printer;
  std::unique_ptr<PrivateCups> cups;
  std::optional<ScopedEnv> cups_server;
  std::optional<ScopedEnv> tmpdir;

  // A case's text with each "ROOT" standing for this test's folder, where a command smuggled into
  // a name would leave its mark.
  std::string under_root(std::string text) const {
    const std::string folder = root.path().string();
    for (std::size_t at = text.find("ROOT"); at != std::string::npos; at = text.find("ROOT", at + folder.size()))
      text.replace(at, 4, folder);
    return text;
  }

  void SetUp() override {
    cups = std::make_unique<PrivateCups>(root.path());
    ASSERT_TRUE(cups->ready()) << "cupsd did not start:\n" << cups->error_log();
    // lvctl, started by the tests, reaches this scheduler only; so would the tool commands.
    cups_server.emplace("CUPS_SERVER", cups->server());
    tmpdir.emplace("TMPDIR", root.path().string());
    const std::string device = "socket://127.0.0.1:" + std::to_string(printer.port()) + "/?snmp=false";
    const auto added = tool({"lpadmin", "-h", cups->server(), "-p", queue, "-v", device, "-m", "raw", "-E"});
    ASSERT_EQ(added.exit_code, 0U) << added.out << added.err << cups->error_log();
  }

  std::vector<JobSeen> jobs() const {
    http_t* http = httpConnect2("127.0.0.1", cups->port(), nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
    if (http == nullptr) return {};
    httpSetTimeout(http, 10.0, nullptr, nullptr);
    cups_job_t* list = nullptr;
    const int count = cupsGetJobs2(http, &list, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::vector<JobSeen> seen;
    for (int i = 0; i < count; ++i) seen.push_back({list[i].id, list[i].title != nullptr ? list[i].title : "", list[i].state});
    cupsFreeJobs(count, list);
    httpClose(http);
    return seen;
  }

  // The one job once it has completed, or whatever the queue held when 30 seconds were up.
  std::vector<JobSeen> wait_for_completed_job() const {
    std::vector<JobSeen> seen;
    for (const auto until = Clock::now() + 30s; Clock::now() < until; std::this_thread::sleep_for(100ms)) {
      seen = jobs();
      if (seen.size() == 1 && seen[0].state == IPP_JSTATE_COMPLETED) break;
    }
    return seen;
  }
};

}  // namespace lv::testing
