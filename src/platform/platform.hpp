#pragma once
// Operating-system services behind one small interface. The command layers (bridge, printing,
// logo) reach the system only through this, so tests can swap in fakes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "platform/print_job.hpp"
#include "platform/printer_state.hpp"
#include "platform/spooler.hpp"

namespace lv::platform {

// The longest any one conversation with the print service may take before it is given up.
inline constexpr int print_service_timeout_s = 10;

// The operating system a build runs on.
enum class Os { windows, linux };

// "windows" or "linux": the name the app information reports.
std::string_view os_name(Os os);

struct ProcessRequest {
  std::string program;             // a bare name, found by the system's usual search
  std::vector<std::string> args;   // passed as separate arguments, never through a shell
  bool capture_output = false;     // capture standard output and error in full
};

struct ProcessOutcome {
  std::uint32_t exit_code = 0;
  std::string out;  // captured standard output (empty unless captured)
  std::string err;  // captured standard error (empty unless captured)
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual Os os() const = 0;

  // Starts the program with empty standard input and waits for it without a time limit.
  // A launch that fails ("program not found: <program>", "nul byte found in provided data", or the
  // system's error text) is an Error; any exit code is an outcome.
  virtual Result<ProcessOutcome> run_process(const ProcessRequest& request) = 0;

  // An absolute temporary folder private to the current user: on Windows the user's own temporary
  // folder, on Linux a folder of this user's own (mode 0700) inside $TMPDIR or /tmp.
  virtual Result<std::filesystem::path> temp_dir() = 0;

  // Creates the file or empties it and writes the bytes exactly. Refused without blocking when
  // the name is taken by a link, a FIFO or anything else but this user's own regular file.
  virtual Result<void> write_file(const std::filesystem::path& path, std::string_view bytes) = 0;

  // The variable's value as UTF-8, or nothing when unset or not valid Unicode.
  virtual std::optional<std::string> environment_variable(std::string_view name) = 0;

  // A fresh connection to the print spooler for one raw job.
  virtual std::unique_ptr<Spooler> spooler() = 0;

  // The installed printers in the spooler's order, each with its state, read from the spooler
  // itself within print_service_timeout_s. Fails with the real cause when the spooler cannot tell.
  virtual Result<std::vector<InstalledPrinter>> installed_printers() = 0;

  // What the spooler says now of the job it numbered job_id on the named printer (Spooler::job_id),
  // read within print_service_timeout_s; nothing when the spooler no longer holds the job (Windows
  // drops a job once it has sent it, unless told to keep printed jobs). Fails with the real cause
  // when the spooler cannot tell.
  virtual Result<std::optional<JobStatus>> job_status(std::string_view printer_name, std::int64_t job_id) = 0;
};

// The system's message for an error code, trailing white space removed, then " (os error N)".
std::string os_error_text(int code);

// This operating system's implementation; lives as long as the process.
Platform& system_platform();

// A path as UTF-8 text; what cannot be written so becomes U+FFFD.
std::string path_text(const std::filesystem::path& path);

// UTF-8 text as a path, the inverse of path_text; on Windows each invalid sequence becomes U+FFFD.
std::filesystem::path text_path(std::string_view utf8);

// For a console program's entry: its arguments as UTF-8, the program name left out.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// For a console program's entry: standard input and output carry bytes unchanged, with no
// translation of line ends.
void use_binary_standard_streams();

// For a console program's entry: a standard stream that the caller closed stays unusable (writes to
// it fail) instead of being taken by the next file the program opens, which would receive the output.
void hold_closed_standard_streams();

}  // namespace lv::platform
