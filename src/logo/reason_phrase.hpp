#pragma once
// Reason phrases of the HTTP status codes in the IANA registry.
#include <optional>
#include <string_view>

namespace lv::logo {

// Nothing for a code that has no registered phrase.
std::optional<std::string_view> reason_phrase(long status);

}  // namespace lv::logo
