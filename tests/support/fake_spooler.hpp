#pragma once
// A spooler that records every step it is asked for and fails at the one step the test names.
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "platform/spooler.hpp"

namespace lv::testing {

struct SpoolerLog {
  std::string fail_at;             // the step that fails, e.g. "start_page"; empty: none fails
  std::vector<std::string> calls;  // "open_printer(Kitchen)", "start_page", ...
  std::vector<Bytes> writes;       // every write's bytes, one entry a call
  int spoolers_made = 0;
  std::int64_t next_job_id = 41;  // each started document takes the next number
};

class FakeSpooler final : public platform::Spooler {
 public:
  explicit FakeSpooler(SpoolerLog& log) : log_(log) {}

  Result<void> open_printer(std::string_view printer_name) override {
    return step("open_printer", "(" + std::string(printer_name) + ")");
  }
  Result<void> start_document(std::string_view document_name) override {
    auto started = step("start_document", "(" + std::string(document_name) + ")");
    if (started) job_id_ = ++log_.next_job_id;
    return started;
  }
  std::optional<std::int64_t> job_id() const override { return job_id_; }
  Result<void> start_page() override { return step("start_page"); }
  Result<void> write(std::span<const std::uint8_t> bytes) override {
    log_.writes.emplace_back(bytes.begin(), bytes.end());
    return step("write");
  }
  void end_page() override { log_.calls.emplace_back("end_page"); }
  Result<void> end_document() override { return step("end_document"); }
  void close_printer() override { log_.calls.emplace_back("close_printer"); }

 private:
  Result<void> step(const std::string& name, const std::string& detail = {}) {
    log_.calls.push_back(name + detail);
    if (name == log_.fail_at) return fail(name + " refused");
    return {};
  }
  SpoolerLog& log_;
  std::optional<std::int64_t> job_id_;
};

// A factory for FakePlatform::make_spooler that counts the spoolers it makes.
inline auto fake_spoolers(SpoolerLog& log) {
  return [&log]() -> std::unique_ptr<platform::Spooler> {
    ++log.spoolers_made;
    return std::make_unique<FakeSpooler>(log);
  };
}

}  // namespace lv::testing
