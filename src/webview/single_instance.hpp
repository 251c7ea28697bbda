#pragma once
// One instance of the app runs per user and data folder. Two instances over the same stores would
// each write back the whole store it holds, so what one saved would vanish under the other's
// save: a later launch hands over to the instance that runs (whose window comes to the front,
// restored if minimised) and ends, touching no store.
//
// The claim lasts as long as the process: an instance that died, however, leaves nothing that
// blocks the next. A later launch while an instance is closing waits for it to end and then takes
// its place; it never runs beside it.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "base/error.hpp"

namespace lv::webview {

class InstanceClaim {
 public:
  struct State;  // the engine's own: the lock, and where later launches knock
  explicit InstanceClaim(std::unique_ptr<State> state);
  ~InstanceClaim();
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;

  // From now on a later launch's request calls `raise` on the main thread, and that launch ends if
  // it returns true (the window came to the front); false means the window is already going, and
  // the later launch waits for this process to end.
  void answer(std::function<bool()> raise);
  // The window has closed: later launches are no longer answered but wait until this process has
  // ended, which keeps the claim to its very end.
  void stop_answering();

 private:
  std::unique_ptr<State> state_;
};

// How long a later launch waits for the running instance to answer or to end before it gives up.
inline constexpr std::chrono::seconds instance_patience{20};

// Claims `data_dir` for this process: the claim, or nothing when another instance had it and was
// asked to show its window; an error when that instance neither answered nor ended in time.
Result<std::unique_ptr<InstanceClaim>> claim_instance(const std::filesystem::path& data_dir, std::string_view app_name,
                                                      std::chrono::milliseconds patience = instance_patience);

}  // namespace lv::webview
