#include "platform/win32/process.hpp"

#include <windows.h>

#include <array>
#include <thread>

#include "base/cancellation.hpp"

#include "platform/win32/handle.hpp"
#include "platform/win32/program_search.hpp"
#include "platform/win32/utf16.hpp"
#include "platform/win32/win32.hpp"
#include "platform/windows_command_line.hpp"

namespace lv::platform::win32 {

namespace {

// The NUL device, inheritable, for a child's standard input or for output nobody reads.
Result<Handle> null_device(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle device(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
  if (!device) return last_error();
  return device;
}

struct Pipe {
  Handle read;   // ours
  Handle write;  // the child's
};

Result<Pipe> make_pipe() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, &inherit, 0)) return last_error();
  Pipe pipe{Handle(read), Handle(write)};
  // Only the child's end is inherited: a child holding our end would keep the pipe open.
  if (!::SetHandleInformation(pipe.read.get(), HANDLE_FLAG_INHERIT, 0)) return last_error();
  return pipe;
}

// Reads until the writing side is closed.
Result<void> read_all(const Handle& pipe, std::string& sink) {
  std::array<char, 65536> buffer{};
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(pipe.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE) return {};
      return fail(os_error_text(static_cast<int>(error)));
    }
    sink.append(buffer.data(), got);
  }
}

// How often a waiting call looks whether it was given up.
constexpr DWORD cancel_check_ms = 50;

// The child and whatever it starts (a program that prints for it), in a job of their own, so
// that a call given up ends them all, and with them every end of our pipes. Closing the job ends
// nothing: what a child that ended well started goes on.
class ChildJob {
 public:
  // The child was created suspended: it joins the job before it can start anything.
  ChildJob(HANDLE process, HANDLE thread) : process_(process), job_(::CreateJobObjectW(nullptr, nullptr)) {
    if (job_ && !::AssignProcessToJobObject(job_.get(), process)) job_.reset();
    ::ResumeThread(thread);
  }
  // Without a job (the system refused one) the child alone is ended.
  void end_all() {
    if (!job_ || !::TerminateJobObject(job_.get(), 1)) ::TerminateProcess(process_, 1);
  }

 private:
  HANDLE process_;
  Handle job_;
};

}  // namespace

Result<ProcessOutcome> run_process(const ProcessRequest& request) {
  auto line = windows_command_line(request.program, request.args);
  if (!line) return std::unexpected(std::move(line.error()));
  const auto program = find_program(request.program);
  if (!program) return fail("program not found: " + request.program);

  auto input = null_device(GENERIC_READ);
  if (!input) return std::unexpected(std::move(input.error()));
  Pipe out;
  Pipe err;
  if (request.capture_output) {
    auto out_pipe = make_pipe();
    if (!out_pipe) return std::unexpected(std::move(out_pipe.error()));
    auto err_pipe = make_pipe();
    if (!err_pipe) return std::unexpected(std::move(err_pipe.error()));
    out = std::move(*out_pipe);
    err = std::move(*err_pipe);
  } else {
    // Output that nobody reads goes nowhere, so it cannot mix with our own replies.
    auto out_sink = null_device(GENERIC_WRITE);
    if (!out_sink) return std::unexpected(std::move(out_sink.error()));
    auto err_sink = null_device(GENERIC_WRITE);
    if (!err_sink) return std::unexpected(std::move(err_sink.error()));
    out.write = std::move(*out_sink);
    err.write = std::move(*err_sink);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input->get();
  startup.hStdOutput = out.write.get();
  startup.hStdError = err.write.get();
  PROCESS_INFORMATION created{};
  std::wstring command_line = to_utf16(*line);  // CreateProcessW may write into it
  if (!::CreateProcessW(program->c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &created))
    return last_error();
  const Handle process(created.hProcess);
  const Handle thread(created.hThread);
  ChildJob job(process.get(), thread.get());
  // The child has its copies; ours must go, or the pipes would never report their end.
  input->reset();
  out.write.reset();
  err.write.reset();

  // Both pipes are drained at once, so a child filling one while we read the other cannot stall,
  // while this thread waits for the child's end and looks whether the call was given up.
  ProcessOutcome outcome;
  Result<void> out_read{};
  Result<void> err_read{};
  std::thread out_reader;
  std::thread err_reader;
  if (request.capture_output) {
    // Once a read has ended, failed or not, the child's further writes to that pipe fail instead of
    // blocking it.
    out_reader = std::thread([&] {
      out_read = read_all(out.read, outcome.out);
      out.read.reset();
    });
    err_reader = std::thread([&] {
      err_read = read_all(err.read, outcome.err);
      err.read.reset();
    });
  }
  Result<void> waited{};
  bool given_up = false;
  for (;;) {
    const DWORD state = ::WaitForSingleObject(process.get(), cancel_check_ms);
    if (state == WAIT_OBJECT_0) break;
    if (state == WAIT_FAILED) {
      waited = std::unexpected(last_error().error());
      job.end_all();  // so that the readers see their pipes end
      break;
    }
    if (!given_up && cancellation::requested()) {
      // No process outlives a call given up.
      given_up = true;
      job.end_all();
    }
  }
  if (request.capture_output) {
    out_reader.join();
    err_reader.join();
  }
  if (!waited) return std::unexpected(waited.error());
  if (given_up || cancellation::requested()) return fail(cancelled_text);
  DWORD code = 0;
  if (!::GetExitCodeProcess(process.get(), &code)) return last_error();
  if (!out_read) return std::unexpected(out_read.error());
  if (!err_read) return std::unexpected(err_read.error());
  outcome.exit_code = code;
  return outcome;
}

}  // namespace lv::platform::win32
