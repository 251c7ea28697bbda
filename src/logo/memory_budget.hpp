#pragma once
// The memory that one logo decoding may take: every buffer that grows with the input (the
// downloaded bytes, the codecs' working memory, decoded rows, resampling buffers) is taken from
// one budget before it is allocated.
#include <cstddef>

namespace lv::logo {

// The most one decoding may allocate.
inline constexpr std::size_t decode_memory_limit = std::size_t{512} * 1024 * 1024;

class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t limit = decode_memory_limit) : limit_(limit) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Takes `bytes` when they fit in what is left. Otherwise takes nothing, remembers that the
  // limit was reached and answers false.
  bool take(std::size_t bytes) noexcept;
  void give_back(std::size_t bytes) noexcept;

  std::size_t left() const noexcept { return limit_ - used_; }
  // Whether some take() was refused: a failure after that is the limit's doing.
  bool exceeded() const noexcept { return exceeded_; }

 private:
  std::size_t limit_;
  std::size_t used_ = 0;
  bool exceeded_ = false;
};

// Bytes taken from a budget for as long as a buffer lives; the constructor throws std::bad_alloc
// when the budget refuses them, before anything is allocated.
class BudgetClaim {
 public:
  BudgetClaim() = default;
  BudgetClaim(MemoryBudget& budget, std::size_t bytes);
  BudgetClaim(BudgetClaim&& other) noexcept;
  BudgetClaim& operator=(BudgetClaim&& other) noexcept;
  ~BudgetClaim() { release(); }

  // Gives the bytes back early, for an allocation that will be counted by other means.
  void release() noexcept;

 private:
  MemoryBudget* budget_ = nullptr;
  std::size_t bytes_ = 0;
};

// Bytes of `count` elements of `size` bytes, or the largest size_t when that overflows (which
// no budget grants).
std::size_t bytes_of(std::size_t count, std::size_t size) noexcept;

// malloc and free counted against a budget, for libraries that take an allocator. Null when the
// budget refuses or the system has no memory.
void* budget_malloc(MemoryBudget& budget, std::size_t bytes) noexcept;
void budget_free(MemoryBudget& budget, void* block) noexcept;

}  // namespace lv::logo
