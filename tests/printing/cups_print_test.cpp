// Receipts through a real CUPS scheduler: each test starts a private cupsd on 127.0.0.1 with its
// own configuration and folders, adds a raw queue whose device is a socket to a listener of the
// test (playing a network receipt printer), and prints with the real lvctl executable.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/platform.hpp"
#include "printing/escpos.hpp"
#include "support/param_label.hpp"
#include "support/scoped_env.hpp"

extern char** environ;

namespace lv::printing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

// A loopback socket bound to a port the system picked.
int bound_socket(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = loopback(0);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind failed");
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

bool accepts_connections(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in addr = loopback(port);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Plays a network receipt printer on 127.0.0.1: takes connections one after another and keeps
// every byte of each until the sender closes.
class ReceiptPrinterListener {
 public:
  ReceiptPrinterListener() : fd_(bound_socket(port_)) {
    ::listen(fd_, 4);
    thread_ = std::thread([this] { serve(); });
  }
  ReceiptPrinterListener(const ReceiptPrinterListener&) = delete;
  ReceiptPrinterListener& operator=(const ReceiptPrinterListener&) = delete;
  ~ReceiptPrinterListener() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  std::uint16_t port() const { return port_; }

  // The bytes of the first connection, once it has closed; nothing when none came in time.
  std::optional<std::string> wait_for_job(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    if (!received_.wait_for(lock, limit, [this] { return !jobs_.empty(); })) return std::nullopt;
    return jobs_.front();
  }

  std::size_t jobs_received() {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }

 private:
  // Every wait is a short poll, so the destructor can always stop the thread.
  bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 100) > 0;
  }

  void serve() {
    while (!stop_) {
      if (!readable(fd_)) continue;
      const int conn = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) continue;
      std::string data;
      char buf[4096];
      while (!stop_) {
        if (!readable(conn)) continue;
        const ssize_t n = ::read(conn, buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<std::size_t>(n));
      }
      ::close(conn);
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(data));
      received_.notify_all();
    }
  }

  std::uint16_t port_ = 0;
  int fd_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable received_;
  std::vector<std::string> jobs_;
  std::thread thread_;
};

// A cupsd of our own: configuration, spool, cache, state and logs all under `root`, listening
// only on 127.0.0.1, open to every request from there. Stopped when destroyed.
class PrivateCups {
 public:
  explicit PrivateCups(const std::filesystem::path& root) : root_(root) {
    {
      // Take a free port and let it go again for cupsd.
      const int probe = bound_socket(port_);
      ::close(probe);
    }
    for (const char* dir : {"conf", "spool/tmp", "cache", "state", "log"}) std::filesystem::create_directories(root / dir);
    std::ofstream(root / "conf/cupsd.conf") << "Listen 127.0.0.1:" << port_ << "\n"
                                            << "Browsing Off\nWebInterface No\nLogLevel info\n"
                                            << "ErrorPolicy abort-job\nDefaultAuthType None\n"
                                            << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                            << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(root / "conf/cups-files.conf") << "ServerRoot " << (root / "conf").string() << "\n"
                                                 << "RequestRoot " << (root / "spool").string() << "\n"
                                                 << "TempDir " << (root / "spool/tmp").string() << "\n"
                                                 << "CacheDir " << (root / "cache").string() << "\n"
                                                 << "StateDir " << (root / "state").string() << "\n"
                                                 << "AccessLog " << (root / "log/access_log").string() << "\n"
                                                 << "ErrorLog " << (root / "log/error_log").string() << "\n"
                                                 << "PageLog " << (root / "log/page_log").string() << "\n"
                                                 << "Printcap " << (root / "state/printcap").string() << "\n";
    start();
  }
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;
  ~PrivateCups() { stop(); }

  bool ready() const { return ready_; }
  std::uint16_t port() const { return port_; }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string error_log() const { return read_text(root_ / "log/error_log") + read_text(root_ / "log/cupsd.out"); }

 private:
  void start() {
    const std::string conf = (root_ / "conf/cupsd.conf").string();
    const std::string files = (root_ / "conf/cups-files.conf").string();
    const std::string out = (root_ / "log/cupsd.out").string();
    std::vector<std::string> args{"/usr/sbin/cupsd", "-f", "-c", conf, "-s", files};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = -1;
      return;
    }
    // Ready once it accepts connections; given up after 20 seconds or when it exits.
    for (const auto until = Clock::now() + 20s; Clock::now() < until; std::this_thread::sleep_for(50ms)) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      if (accepts_connections(port_)) {
        ready_ = true;
        return;
      }
    }
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (const auto until = Clock::now() + 10s; Clock::now() < until; std::this_thread::sleep_for(20ms)) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  std::filesystem::path root_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

// A CUPS tool or lvctl, never allowed to run longer than a minute.
platform::ProcessOutcome tool(std::vector<std::string> args) {
  args.insert(args.begin(), "60");
  auto outcome = platform::system_platform().run_process({.program = "timeout", .args = args, .capture_output = true});
  if (!outcome) return {.exit_code = 255, .out = {}, .err = outcome.error().text};
  return *outcome;
}

// One receipt job through the real lvctl, which reaches the scheduler named by CUPS_SERVER.
platform::ProcessOutcome print(const std::string& printer_id, const std::string& text, const std::string& job) {
  const nlohmann::json args{
      {"request", {{"printer_id", printer_id}, {"html", "<p>receipt</p>"}, {"text", text}, {"job_name", job}}}};
  return tool({LVCTL_PATH, "invoke", "lv_print_html", args.dump()});
}

struct JobSeen {
  std::string title;
  ipp_jstate_t state;
};

class CupsPrinting : public ::testing::Test {
 protected:
  static constexpr const char* queue = "Kitchen_Receipt";

  testing::TempFolder root{"lv-cups"};
  ReceiptPrinterListener printer;
  std::unique_ptr<PrivateCups> cups;
  std::optional<testing::ScopedEnv> cups_server;
  std::optional<testing::ScopedEnv> tmpdir;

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
    for (int i = 0; i < count; ++i) seen.push_back({list[i].title != nullptr ? list[i].title : "", list[i].state});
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

  static std::string reply_ok(const std::string& printer_id) {
    return R"({"ok":true,"error_message":null,"native_job_id":)" + nlohmann::json("lp:" + printer_id).dump() + "}\n";
  }
  static std::string reply_failed(const std::string& message) {
    return R"({"ok":false,"error_message":)" + nlohmann::json(message).dump() + R"(,"native_job_id":null})" "\n";
  }
};

std::string as_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST_F(CupsPrinting, ReceiptReachesThePrinterByteForByteAsOneJobNamedAfterTheJob) {
  const std::string text =
      "  LUMENVALE CAF\u00C9\r\n"
      "[[LV_ESC_POS_BYTES_HEX:1b6101]]\n"
      "Total      4.50 \u20AC\n"
      "\t[[LV_ESC_POS_QR:https://shop.example/r/12]]  \n"
      "[[LV_ESC_POS_CODE128:ORDER-12]]\n"
      "\n"
      "Thank you\n";
  const std::string job = "Order #12/A \u00E9";
  const auto run = print(queue, text, job);
  EXPECT_EQ(run.exit_code, 0U) << run.err;
  EXPECT_EQ(run.out, reply_ok(queue));

  const auto received = printer.wait_for_job(30s);
  ASSERT_TRUE(received) << cups->error_log();
  EXPECT_EQ(*received, as_text(encode_receipt(text)));

  const auto seen = wait_for_completed_job();
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].title, job);
  EXPECT_EQ(seen[0].state, IPP_JSTATE_COMPLETED);
  EXPECT_EQ(printer.jobs_received(), 1U);
}

class CupsJobName : public CupsPrinting, public ::testing::WithParamInterface<testing::TextCase> {};

// Whatever the job is called, the receipt prints and the name is only the job's title: nothing
// in it runs.
TEST_P(CupsJobName, IsOnlyTheJobsTitle) {
  const std::string job = under_root(GetParam().value);
  const auto run = print(queue, "Hello", job);
  EXPECT_EQ(run.out, reply_ok(queue));
  const auto received = printer.wait_for_job(30s);
  ASSERT_TRUE(received) << cups->error_log();
  EXPECT_EQ(*received, as_text(encode_receipt("Hello")));
  const auto seen = wait_for_completed_job();
  ASSERT_EQ(seen.size(), 1U);
  EXPECT_EQ(seen[0].title, job);
  EXPECT_FALSE(std::filesystem::exists(root.path() / "pwned"));
}

INSTANTIATE_TEST_SUITE_P(Names, CupsJobName,
                         ::testing::ValuesIn(std::vector<testing::TextCase>{
                             {"'; $(touch ROOT/pwned) `id` \u2018x\u2019 \"y\" & | ;"}, {""}}));

class CupsUnknownQueue : public CupsPrinting, public ::testing::WithParamInterface<testing::TextCase> {};

// A name that is not a queue, however it is written, fails with the scheduler's own message and
// never reaches the receipt printer, nor runs anything.
TEST_P(CupsUnknownQueue, FailsWithTheSchedulersMessage) {
  const auto run = print(under_root(GetParam().value), "Hello", "Order 7");
  EXPECT_EQ(run.exit_code, 1U) << run.err;  // a reply that reports a failure
  EXPECT_EQ(run.out, reply_failed("Print handoff failed: The printer or class does not exist."));
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(printer.jobs_received(), 0U);
  EXPECT_FALSE(std::filesystem::exists(root.path() / "pwned"));
}

INSTANTIATE_TEST_SUITE_P(Names, CupsUnknownQueue,
                         ::testing::ValuesIn(std::vector<testing::TextCase>{
                             {"Bar_Receipt"}, {"Kitchen_Receipt?x"}, {"Kitchen_Receipt#x"}, {"x/../Kitchen_Receipt"},
                             {"Kitchen_Receipt/"}, {"Kitchen%5FReceipt"}, {"Receipt $(touch ROOT/pwned)"},
                             {"Receipt `touch ROOT/pwned`"}, {"Receipt'; touch ROOT/pwned; '"},
                             {"Receipt \u2018Kitchen\u2019"}, {std::string(2000, 'R') + "eceipt"}}));

// Cut at its NUL, the name would be the real queue: the job must be refused, not sent there.
TEST_F(CupsPrinting, NulInPrinterOrJobNameIsRefusedBeforeAnyJob) {
  using namespace std::string_literals;
  for (const auto& [printer_id, job] : {std::pair{"Kitchen_Receipt\0Office"s, "Order 7"s},
                                        std::pair{"Kitchen_Receipt"s, "Order\0 7"s}}) {
    const auto run = print(printer_id, "Hello", job);
    EXPECT_EQ(run.out, reply_failed("Print handoff failed: nul byte found in provided data"));
  }
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(printer.jobs_received(), 0U);
}

TEST_F(CupsPrinting, QueueThatRefusesJobsFailsWithTheSchedulersMessage) {
  const auto rejected = tool({"cupsreject", "-h", cups->server(), queue});
  ASSERT_EQ(rejected.exit_code, 0U) << rejected.err;
  const auto run = print(queue, "Hello", "Order 7");
  EXPECT_EQ(run.out, reply_failed("Print handoff failed: Destination \"Kitchen_Receipt\" is not accepting jobs."));
  EXPECT_EQ(printer.jobs_received(), 0U);
}

TEST_F(CupsPrinting, UnwritableTemporaryFolderSpoolsNothing) {
  std::ofstream(root.path() / "a-file") << "x";
  testing::ScopedEnv bad_tmp("TMPDIR", (root.path() / "a-file").string());
  const auto run = print(queue, "Hello", "Order 7");
  EXPECT_EQ(run.out, reply_failed("Could not create print preview: Not a directory (os error 20)"));
  EXPECT_TRUE(jobs().empty());
  EXPECT_EQ(printer.jobs_received(), 0U);
}

TEST(CupsUnreachable, ServerThatDoesNotAnswerIsAHandoffFailureNamingIt) {
  std::uint16_t port = 0;
  ::close(bound_socket(port));  // a port that nobody listens on any more
  const std::string server = "127.0.0.1:" + std::to_string(port);
  testing::TempFolder tmp{"lv-tmp"};
  testing::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  testing::ScopedEnv cups_server("CUPS_SERVER", server);
  const auto run = print("Kitchen_Receipt", "Hello", "Order 7");
  EXPECT_EQ(run.exit_code, 1U) << run.err;
  const std::string prefix = R"({"ok":false,"error_message":"Print handoff failed: cannot reach the print server )" + server + ": ";
  EXPECT_TRUE(run.out.starts_with(prefix)) << run.out;
  EXPECT_TRUE(run.out.ends_with(R"x()","native_job_id":null})x" "\n")) << run.out;
  EXPECT_NE(run.out.find(" (os error "), std::string::npos) << run.out;
}

// The archive for support, made by the real lvctl against the private scheduler: the printers with
// their state and settings, and the log's newest lines; the pages' stores stay out of it.
TEST_F(CupsPrinting, DiagnosticsArchiveHoldsPrintersStateAndLogButNoStores) {
  const std::filesystem::path data = root.path() / "data";
  std::filesystem::create_directories(data / "com.lumenvale.pos" / "logs");
  std::filesystem::create_directories(data / "com.lumenvale.pos" / "stores");
  std::ofstream(data / "com.lumenvale.pos" / "logs" / "lumenvale.log.1") << "2025-01-01T00:00:00.000Z older line\n";
  std::ofstream(data / "com.lumenvale.pos" / "logs" / "lumenvale.log") << "2025-01-02T00:00:00.000Z newest line\n";
  std::ofstream(data / "com.lumenvale.pos" / "stores" / "console.json") << R"({"secret":"STORE-SECRET"})";
  testing::ScopedEnv data_home("XDG_DATA_HOME", data.string());
  testing::ScopedEnv machine_settings("LUMENVALE_MACHINE_SETTINGS_DIR", (root.path() / "machine").string());
  // A printer the technician set up, and one that is gone but keeps its settings.
  for (const std::string id : {"Kitchen_Receipt", "Bar_Receipt"}) {
    const auto set = tool({LVCTL_PATH, "printer-settings", "set", id, "--route", "receipt", "--charset", "cp858"});
    ASSERT_EQ(set.exit_code, 0U) << set.out << set.err;
  }
  const std::string archive = (root.path() / "support.tar").string();

  const auto made = tool({LVCTL_PATH, "diagnose", archive});
  ASSERT_EQ(made.exit_code, 0U) << made.err;
  EXPECT_EQ(made.out, archive + "\n");
  const auto member = [&](const std::string& name) {
    return tool({"tar", "-xOf", archive, "lumenvale-diagnostics/" + name}).out;
  };
  const auto listing = tool({"tar", "-tf", archive});
  ASSERT_EQ(listing.exit_code, 0U) << listing.err;
  EXPECT_EQ(listing.out, "lumenvale-diagnostics/about.txt\nlumenvale-diagnostics/printers.json\n"
                         "lumenvale-diagnostics/printer-settings.json\nlumenvale-diagnostics/printer-state.txt\n"
                         "lumenvale-diagnostics/log.txt\n");
  const std::string about = member("about.txt");
  EXPECT_NE(about.find("lvctl: Lumenvale "), std::string::npos) << about;
  EXPECT_NE(about.find(R"("platform": "linux")"), std::string::npos) << about;
  EXPECT_NE(about.find("system: "), std::string::npos) << about;
  EXPECT_NE(member("printers.json").find(R"("id": "Kitchen_Receipt")"), std::string::npos);
  const std::string state = member("printer-state.txt");
  EXPECT_NE(state.find("printer Kitchen_Receipt is idle"), std::string::npos) << state;
  EXPECT_NE(state.find("device for Kitchen_Receipt: socket://127.0.0.1:"), std::string::npos) << state;
  // Every listed printer's settings (the preview printer's defaults too), and the settings of a
  // printer that is not installed now.
  const auto settings = nlohmann::json::parse(member("printer-settings.json"), nullptr, false);
  ASSERT_TRUE(settings.is_array()) << member("printer-settings.json");
  std::map<std::string, nlohmann::json> by_printer;
  for (const auto& record : settings) by_printer[record.value("printer_id", "")] = record;
  ASSERT_EQ(by_printer.size(), 3U) << settings.dump();
  EXPECT_EQ(by_printer["Kitchen_Receipt"]["charset"], "cp858");
  EXPECT_EQ(by_printer["Kitchen_Receipt"]["route"], "receipt");
  EXPECT_EQ(by_printer["Kitchen_Receipt"]["scope"], "machine");
  EXPECT_EQ(by_printer["Bar_Receipt"]["charset"], "cp858");
  EXPECT_EQ(by_printer["preview-pdf"]["scope"], "default");
  EXPECT_EQ(member("log.txt"), "2025-01-01T00:00:00.000Z older line\n2025-01-02T00:00:00.000Z newest line\n");
  EXPECT_EQ(tool({"grep", "-c", "STORE-SECRET", archive}).out, "0\n");

  // An archive is never written over.
  const auto again = tool({LVCTL_PATH, "diagnose", archive});
  EXPECT_EQ(again.exit_code, 1U);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace lv::printing
