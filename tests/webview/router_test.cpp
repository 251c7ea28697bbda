/*
 * Sends calls through a router and checks who runs them and what comes back. The router first
 * settles permission, then hands "plugin:name|operation" to the plugin of that name or looks a
 * plain name up among the commands, and passes the result to a callback. The plugin and the
 * command bodies record each run, so a refusal can be shown to have run nothing. The last tests
 * check the text form of requests and replies without a router.
 */
#include "webview/router.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "webview/ipc.hpp"

namespace lv::webview {
namespace {

// Returns its arguments unchanged and records the operation, which lets a test see both what the
// router passed in and that the reply came from here.
class EchoPlugin final : public Plugin {
 public:
  std::vector<std::string> calls;
  std::string_view name() const override { return "echo"; }
  Reply call(std::string_view operation, const Json& args) override {
    calls.emplace_back(operation);
    return args;
  }
};

class RouterTest : public ::testing::Test {
 protected:
  EchoPlugin echo;
  std::vector<std::string> handled;
  // The bodies capture the fixture and append to `handled`. The row "refused" fails from inside
  // its body, which keeps a command's own error apart from a refusal by the router.
  const std::vector<NativeCommand> commands{
      {.name = "ours",
       .lane = "",
       .body = [this](const Json& args) {
         handled.emplace_back("ours");
         return Reply(Json{{"args", args}});
       }},
      {.name = "refused", .lane = "", .body = [this](const Json&) {
         handled.emplace_back("refused");
         return Reply(std::unexpect, "no such printer");
       }}};
  // The router gets the address of `echo`, which is declared above it and therefore outlives it.
  // "plugin:gone|x" is granted although no such plugin is given, so that call gets past the
  // permission check and fails at the lookup.
  Router router{PermissionTable{.window_pattern = "main", .operations = {"plugin:echo|say", "plugin:gone|x"}},
                PageOrigins{.app = "lumenvale://localhost", .dev_server = {}}, commands, {&echo}};
  Caller main_page{.window_label = "main", .origin = "lumenvale://localhost"};

  // Collects every reply instead of keeping the last, so a call answered twice or not at all shows
  // up in the size. The callback refers to a local vector, so the answer must arrive before route
  // returns.
  std::vector<Reply> call(std::string_view command, const Json& args, const Caller& caller) {
    std::vector<Reply> replies;
    router.route(command, args, caller, [&](Reply reply) { replies.push_back(std::move(reply)); });
    return replies;
  }
};

TEST_F(RouterTest, GrantedPluginOperationRuns) {
  const auto replies = call("plugin:echo|say", Json{{"a", 1}}, main_page);
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_TRUE(replies[0]);
  EXPECT_EQ(replies[0]->dump(), R"({"a":1})");
  // The plugin sees just the part after the bar, "say", without the prefix or its own name.
  EXPECT_EQ(echo.calls, std::vector<std::string>{"say"});
}

TEST_F(RouterTest, RefusedOperationRunsNothing) {
  const auto replies = call("plugin:echo|shout", Json::object(), main_page);
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_FALSE(replies[0]);
  EXPECT_EQ(replies[0].error(), "plugin:echo|shout not allowed");
  EXPECT_TRUE(echo.calls.empty());
}

TEST_F(RouterTest, GrantedButMissingPluginIsRejected) {
  const auto replies = call("plugin:gone|x", Json::object(), main_page);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0]);
}

TEST_F(RouterTest, CommandsGoToTheirRowAndAreAnsweredOnce) {
  const auto replies = call("ours", Json{{"k", "v"}}, main_page);
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_TRUE(replies[0]);
  EXPECT_EQ(replies[0]->dump(), R"({"args":{"k":"v"}})");

  // The text from the command's body reaches the caller unchanged, and an unknown name below still
  // gets exactly one reply, so no caller is left waiting.
  const auto rejected = call("refused", Json::object(), main_page);
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_EQ(rejected[0].error(), "no such printer");

  const auto unknown = call("nobody", Json::object(), main_page);
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].error(), "command nobody not found");
}

TEST_F(RouterTest, ForeignPageReachesNeitherCommandNorPlugin) {
  // The label is right and "plugin:echo|say" is granted, so the origin is the only ground left for
  // refusing.
  const Caller foreign{.window_label = "main", .origin = "https://evil.test"};
  for (std::string_view command : {"ours", "plugin:echo|say"}) {
    const auto replies = call(command, Json::object(), foreign);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(replies[0]);
  }
  EXPECT_TRUE(handled.empty());
  EXPECT_TRUE(echo.calls.empty());
}

// A development build names its development server: exactly that origin counts as the app's own,
// and a router without one admits it no more than any foreign page.
TEST(RouterDevServer, OnlyTheNamedOriginIsAdmittedAndOnlyWhereNamed) {
  // The command body below holds a reference to this list, and the loop clears it before each case
  // so that the count belongs to one call.
  std::vector<std::string> handled;
  const NativeCommand commands[] = {{.name = "cmd", .lane = "", .body = [&handled](const Json&) {
                                       handled.emplace_back("cmd");
                                       return Reply(Json(true));
                                     }}};
  const PermissionTable table{.window_pattern = "main", .operations = {}};
  const Router dev(table, PageOrigins{.app = "lumenvale://localhost", .dev_server = "http://localhost:5173"}, commands, {});
  const Router ordinary(table, PageOrigins{.app = "lumenvale://localhost", .dev_server = {}}, commands, {});
  struct Case {
    const Router& router;
    const char* origin;
    bool admitted;
  };
  const Case cases[] = {
      {dev, "http://localhost:5173", true},
      {dev, "lumenvale://localhost", true},
      {dev, "http://127.0.0.1:5173", false},
      {dev, "http://localhost:5174", false},
      {dev, "https://localhost:5173", false},
      {ordinary, "http://localhost:5173", false},
      {ordinary, "lumenvale://localhost", true},
  };
  for (const Case& c : cases) {
    handled.clear();
    // The outer optional tells whether an answer came at all, and the Reply inside it whether the
    // call was admitted.
    std::optional<Reply> reply;
    c.router.route("cmd", Json::object(), Caller{.window_label = "main", .origin = c.origin},
                   [&reply](Reply r) { reply = std::move(r); });
    ASSERT_TRUE(reply) << c.origin;
    EXPECT_EQ(reply->has_value(), c.admitted) << c.origin;
    EXPECT_EQ(handled.size(), c.admitted ? 1u : 0u) << c.origin;
  }
}

TEST(Ipc, ParseRequest) {
  auto request = parse_request(R"({"cmd":"lv_app_info","args":{"x":[1,2]}})");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->command, "lv_app_info");
  EXPECT_EQ(request->args.dump(), R"({"x":[1,2]})");

  // Missing arguments become an empty object, so a handler can look up keys without a special
  // case. Arguments that are present but not an object, such as [1] below, make the whole request
  // invalid.
  auto no_args = parse_request(R"({"cmd":"lv_app_info"})");
  ASSERT_TRUE(no_args);
  EXPECT_TRUE(no_args->args.is_object());

  for (const char* bad : {"", "[]", "{", R"({"args":{}})", R"({"cmd":5})", R"({"cmd":"x","args":[1]})"})
    EXPECT_FALSE(parse_request(bad)) << bad;
  // A call followed by a NUL byte and more is not one JSON object (the JSON library alone would
  // stop reading at the NUL and take the call).
  using namespace std::string_literals;
  // The s suffix keeps the full length. Without it the text would end at the NUL and be a valid
  // call.
  EXPECT_FALSE(parse_request("{\"cmd\":\"lv_app_info\"}\0{\"cmd\":\"x\"}"s));
}

TEST(Ipc, EncodeReply) {
  EXPECT_EQ(encode_reply(Reply(Json{{"name", "Lumenvale"}})), R"({"ok":true,"value":{"name":"Lumenvale"}})");
  EXPECT_EQ(encode_reply(Reply(Json(nullptr))), R"({"ok":true,"value":null})");
  EXPECT_EQ(encode_reply(Reply(std::unexpect, "no \"way\"")), R"({"ok":false,"error":"no \"way\""})");
  // A byte that is not valid UTF-8 is replaced by U+FFFD, the bytes EF BF BD, so the page still
  // gets an answer it can parse.
  EXPECT_EQ(encode_reply(Reply(Json(std::string("bad \xff byte")))), "{\"ok\":true,\"value\":\"bad \xef\xbf\xbd byte\"}");
}

}  // namespace
}  // namespace lv::webview
