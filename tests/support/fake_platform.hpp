#pragma once
// A platform whose every service is scripted by the test and records what it was asked.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace lv::testing {

class FakePlatform : public platform::Platform {
 public:
  platform::Os os_kind = platform::Os::linux;
  // Answers each process request; by default every launch fails with "program not found".
  std::function<Result<platform::ProcessOutcome>(const platform::ProcessRequest&)> on_process =
      [](const platform::ProcessRequest&) -> Result<platform::ProcessOutcome> { return fail("program not found"); };
  std::vector<platform::ProcessRequest> processes;

  Result<std::filesystem::path> temp = std::filesystem::path("/fake-tmp");
  std::map<std::filesystem::path, std::string> files;
  std::optional<std::string> write_error;  // when set, every write fails with this text

  std::map<std::string, std::string, std::less<>> environment;

  std::function<std::unique_ptr<platform::Spooler>()> make_spooler;

  // The spooler's printers; none by default.
  Result<std::vector<platform::InstalledPrinter>> installed = std::vector<platform::InstalledPrinter>{};
  int installed_reads = 0;

  // Answers each question about a job; by default the spooler holds no job.
  std::function<Result<std::optional<platform::JobStatus>>(std::string_view printer, std::int64_t job_id)> on_job_status =
      [](std::string_view, std::int64_t) -> Result<std::optional<platform::JobStatus>> { return std::nullopt; };

  platform::Os os() const override { return os_kind; }

  Result<platform::ProcessOutcome> run_process(const platform::ProcessRequest& request) override {
    processes.push_back(request);
    return on_process(request);
  }

  Result<std::filesystem::path> temp_dir() override { return temp; }

  Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) override {
    if (write_error) return fail(*write_error);
    files[path] = std::string(bytes);
    return {};
  }

  std::optional<std::string> environment_variable(std::string_view var) override {
    const auto it = environment.find(var);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  }

  std::unique_ptr<platform::Spooler> spooler() override { return make_spooler(); }

  Result<std::vector<platform::InstalledPrinter>> installed_printers() override {
    ++installed_reads;
    return installed;
  }

  Result<std::optional<platform::JobStatus>> job_status(std::string_view printer, std::int64_t job_id) override {
    return on_job_status(printer, job_id);
  }
};

// An outcome of a process that exited with the given code and printed the given output.
inline Result<platform::ProcessOutcome> exited(std::uint32_t code, std::string out = {}, std::string err = {}) {
  return platform::ProcessOutcome{.exit_code = code, .out = std::move(out), .err = std::move(err)};
}

}  // namespace lv::testing
