#pragma once
// The keys of a call's arguments: a missing or mistyped one rejects the call before anything runs.
#include <string_view>

#include "base/error.hpp"
#include "base/reply.hpp"

namespace lv::bridge {

Result<const Json*> argument(const Json& args, const char* key);
Result<std::string_view> string_argument(const Json& args, const char* key);

}  // namespace lv::bridge
