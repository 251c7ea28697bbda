#pragma once
// A call's answer as every layer passes it: a JSON value, or the rejection's one line of text.
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace lv {

// Keys keep the order in which they were set, so replies read as their records are written.
using Json = nlohmann::ordered_json;

// A resolved value, or the rejection's message.
using Reply = std::expected<Json, std::string>;

}  // namespace lv
