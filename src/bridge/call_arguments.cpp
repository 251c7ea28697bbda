/*
 * Looks up a call's arguments by key and hands back pointers and views into the caller's JSON, so
 * `args` must outlive the results.
 */
#include "bridge/call_arguments.hpp"

#include <string>

namespace lv::bridge {

Result<const Json*> argument(const Json& args, const char* key) {
  if (!args.is_object()) return fail("command arguments must be a JSON object");
  const auto it = args.find(key);
  if (it == args.end()) return fail(std::string("command is missing required key `") + key + "`");
  return &*it;
}

Result<std::string_view> string_argument(const Json& args, const char* key) {
  auto value = argument(args, key);
  // Passes the lookup's failure on whole, keeping its text and source location.
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return fail(std::string("`") + key + "` must be a string");
  return std::string_view((*value)->get_ref<const std::string&>());
}

}  // namespace lv::bridge
