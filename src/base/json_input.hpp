#pragma once
// JSON that comes from outside (a page's call, lvctl's argument, a store file), read with a bound
// on its nesting, and the short quotation of an outside value that a rejection text may carry.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/reply.hpp"

namespace lv {

// How deep the arguments of a call, and a store file, may nest arrays and objects. Real pages keep
// records a few levels deep; 256 leaves them ample room while every recursive walk of a value
// (copying, writing, comparing) stays a small fraction of a thread's stack, even in a sanitizer build.
inline constexpr std::size_t max_json_depth = 256;

// Whether no point of the text lies inside more than `max_depth` arrays and objects. Counted on the
// raw text before any value is built: a scalar has depth 0, "[]" and "{}" depth 1.
bool nests_within(std::string_view text, std::size_t max_depth);

// One JSON value, refused when it does not parse or nests deeper than `max_depth`.
Result<Json> parse_json(std::string_view text, std::size_t max_depth = max_json_depth);

// What a rejection text may quote of an outside value: its first characters (whole UTF-8
// sequences), followed by "..." when it was longer.
std::string quote_prefix(std::string_view text);
// The same for a value's compact JSON text, written only as far as the quotation reaches.
std::string quote_json_prefix(const Json& value);

}  // namespace lv
