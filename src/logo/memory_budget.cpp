/*
 * Keeps a running total of the bytes charged and ties each charge to the life of what it pays for.
 * A BudgetClaim holds its charge as a movable object, while budget_malloc stores the charge inside
 * the block for budget_free to read back. Either way, each successful take() needs exactly one
 * give_back() of the same size.
 */
#include "logo/memory_budget.hpp"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace lv::logo {

bool MemoryBudget::take(std::size_t bytes) noexcept {
  // Comparing with left() avoids the sum used_ + bytes, which could wrap on a huge request and
  // pass.
  if (bytes > left()) {
    exceeded_ = true;
    return false;
  }
  used_ += bytes;
  return true;
}

void MemoryBudget::give_back(std::size_t bytes) noexcept { used_ -= bytes; }

BudgetClaim::BudgetClaim(MemoryBudget& budget, std::size_t bytes) {
  if (!budget.take(bytes)) throw std::bad_alloc();
  budget_ = &budget;
  bytes_ = bytes;
}

BudgetClaim::BudgetClaim(BudgetClaim&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

BudgetClaim& BudgetClaim::operator=(BudgetClaim&& other) noexcept {
  if (this != &other) {
    release();
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

void BudgetClaim::release() noexcept {
  if (budget_ != nullptr) budget_->give_back(bytes_);
  // Clearing the claim makes the destructor's later release() do nothing after an early one.
  budget_ = nullptr;
  bytes_ = 0;
}

std::size_t bytes_of(std::size_t count, std::size_t size) noexcept {
  if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) return std::numeric_limits<std::size_t>::max();
  return count * size;
}

namespace {

// Each block carries its size in front of it, so that freeing it gives back what it took.
constexpr std::size_t header_bytes = alignof(std::max_align_t);

}  // namespace

void* budget_malloc(MemoryBudget& budget, std::size_t bytes) noexcept {
  if (bytes > std::numeric_limits<std::size_t>::max() - header_bytes) return nullptr;
  // With a 16-byte header, a 100-byte request charges 116, and the caller's pointer starts 16
  // bytes in, still aligned for any ordinary type.
  const std::size_t total = bytes + header_bytes;
  if (!budget.take(total)) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(total));
  if (block == nullptr) {
    budget.give_back(total);
    return nullptr;
  }
  std::memcpy(block, &total, sizeof total);
  return block + header_bytes;
}

void budget_free(MemoryBudget& budget, void* memory) noexcept {
  if (memory == nullptr) return;
  auto* block = static_cast<unsigned char*>(memory) - header_bytes;
  std::size_t total = 0;
  std::memcpy(&total, block, sizeof total);
  budget.give_back(total);
  std::free(block);
}

}  // namespace lv::logo
