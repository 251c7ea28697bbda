#pragma once
// A failure as a value: one line of text for the caller, and where it was made for the developer.
#include <expected>
#include <source_location>
#include <string>

namespace lv {

struct Error {
  std::string text;
  std::source_location where = std::source_location::current();
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string text,
                                   std::source_location where = std::source_location::current()) {
  return std::unexpected(Error{std::move(text), where});
}

}  // namespace lv
