#pragma once
// The Windows spooler's calls cannot be given a time limit or cancelled, and one for a printer on a
// print server that took the request and never answers waits as long as the network lets it. Such
// a call is made on a thread of its own and waited for only so long: then the caller goes on with a
// failure that says so, and the call ends on its thread whenever the spooler answers.
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "base/error.hpp"

namespace lv::platform::win32 {

// "10 s", or "250 ms" for a limit that is no whole number of seconds.
inline std::string duration_text(std::chrono::milliseconds limit) {
  if (limit % std::chrono::seconds(1) == std::chrono::milliseconds::zero())
    return std::to_string(limit / std::chrono::seconds(1)) + " s";
  return std::to_string(limit.count()) + " ms";
}

// What a call that did not answer in time is told.
inline Error no_answer_within(std::chrono::milliseconds limit) {
  return Error{.text = "The print spooler did not answer within " + duration_text(limit)};
}

// The call's answer, or nothing when it gave none within `limit`. `call` must own everything it
// reads: it may outlive the caller.
template <class T, class Call>
std::optional<Result<T>> answer_within(std::chrono::milliseconds limit, Call call) {
  auto task = std::make_shared<std::packaged_task<Result<T>()>>(std::move(call));
  auto answer = task->get_future();
  try {
    std::thread([task] { (*task)(); }).detach();
  } catch (const std::system_error& error) {
    return Result<T>(fail(std::string("cannot start a thread for the print spooler: ") + error.what()));
  }
  if (answer.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

// The call's answer, or the failure that says it gave none within `limit`.
template <class T, class Call>
Result<T> within_deadline(std::chrono::milliseconds limit, Call call) {
  std::optional<Result<T>> answer = answer_within<T>(limit, std::move(call));
  if (!answer) return std::unexpected(no_answer_within(limit));
  return std::move(*answer);
}

}  // namespace lv::platform::win32
