// Calls nested to the bound and one level past it, through the whole way a page's call takes:
// the call text, the router, the dispatcher and the store plugin.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/json_input.hpp"
#include "bridge/dispatcher.hpp"
#include "support/fake_platform.hpp"
#include "webview/ipc.hpp"
#include "webview/plugins/store/store_plugin.hpp"
#include "webview/router.hpp"

namespace lv::webview {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t limit = max_json_depth;

// Builds the text in two loops, so depth 100,000 costs no stack here. nested(2, true) gives
// {"k":{"k":7}}, and depth 0 gives the bare 7.
std::string nested(std::size_t depth, bool objects) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += objects ? R"({"k":)" : "[";
  text += "7";
  for (std::size_t i = 0; i < depth; ++i) text += objects ? "}" : "]";
  return text;
}

struct DepthCase {
  std::string name;
  std::string command;
  std::string args;      // "@" marks the place of the nested value
  std::size_t around;    // how many arrays and objects of the arguments hold that place
  std::string at_limit;  // what the call answers at the bound: "ok", or the start of its rejection
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

const std::string request_base = R"("printer_id":"Office","html":"<p>x</p>","job_name":"J")";

// Inside lv the name testing means lv::testing, so GoogleTest's own names need the leading colons.
// The members are declared in the order they depend on each other: the dispatcher takes the
// platform, and the router takes the dispatcher's commands and a pointer to stores.
class CallDepth : public ::testing::TestWithParam<DepthCase> {
 protected:
  // The process id keeps test processes running side by side out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("lv-call-depth-" + std::to_string(::getpid()));
  testing::FakePlatform platform;
  std::vector<std::string> logo_calls;
  // Records each url and answers a fixed text, so a test can tell whether a call got this far.
  bridge::Dispatcher dispatcher{platform, [this](std::string_view url) -> std::expected<std::string, std::string> {
                                  logo_calls.emplace_back(url);
                                  return std::string("00");
                                },
                                AppIdentity{.product_name = "Lumenvale", .version = {.major = 0, .minor = 1, .patch = 1}}};
  store::StorePlugin stores;
  Router router{PermissionTable{.window_pattern = "main",
                                .operations = {"plugin:store|load", "plugin:store|set", "plugin:store|get",
                                               "plugin:store|save"}},
                PageOrigins{.app = "lumenvale://localhost", .dev_server = {}}, dispatcher.commands(), {&stores}};

  void SetUp() override {
    // A run that ended early may have left a folder under the same process id.
    fs::remove_all(folder);
    ASSERT_TRUE(stores.initialize(PluginContext{.data_dir = folder}));
    // Without this the fake platform fails every launch, and the print cases could not answer
    // "ok".
    platform.on_process = [](const platform::ProcessRequest&) { return testing::exited(0); };
  }
  void TearDown() override { fs::remove_all(folder); }

  // A page's call text in, the reply out, as the engines do it.
  Reply call(const std::string& command, const std::string& args) {
    // The command and arguments are pasted in unescaped, so args must already be JSON text. The
    // wrapping object adds a level of its own: arguments 256 deep make a text 257 deep, and the
    // bound is counted from the arguments.
    const auto request = parse_request(R"({"cmd":")" + command + R"(","args":)" + args + "}");
    if (!request) return Reply(std::unexpect, request.error().text);
    std::optional<Reply> reply;
    // The label and origin match the router's window pattern and app origin. The callback writes
    // to a local, so the reply has to come before route returns; otherwise the result is "<no
    // reply>".
    router.route(request->command, request->args, Caller{.window_label = "main", .origin = "lumenvale://localhost"},
                 [&](Reply r) { reply = std::move(r); });
    return reply.value_or(Reply(std::unexpect, "<no reply>"));
  }

  // Needs a case whose args contain "@": without one, find gives npos and replace throws. Only the
  // first "@" is filled in.
  std::string args_with(std::size_t depth, bool objects) {
    std::string args = GetParam().args;
    args.replace(args.find('@'), 1, nested(depth, objects));
    return args;
  }
};

TEST_P(CallDepth, TheBoundHoldsAndOnePastItIsRefusedBeforeAnythingRuns) {
  const DepthCase& c = GetParam();
  // The store_value case sets a key in s.json, so that store is loaded first, straight on the
  // plugin and not through the router.
  ASSERT_TRUE(stores.call("load", {{"path", "s.json"}}));
  for (const bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "arrays");
    // The levels around the place count too: with around at 2 the value is 254 deep, and the
    // arguments reach 256.
    const std::size_t deepest = limit - c.around;
    const std::string at_limit = args_with(deepest, objects);
    // The two checks together show that the arguments are exactly limit levels deep, so the cases
    // below really sit on the edge.
    ASSERT_TRUE(nests_within(at_limit, limit));
    ASSERT_FALSE(nests_within(at_limit, limit - 1));
    const Reply answered = call(c.command, at_limit);
    if (c.at_limit == "ok") {
      EXPECT_TRUE(answered) << answered.error();
    } else {
      // The shortest value refused here is 254 arrays around a 7, which is 509 bytes, so a message
      // quoting it whole could not stay under 200.
      ASSERT_FALSE(answered);
      EXPECT_TRUE(answered.error().starts_with(c.at_limit)) << answered.error();
      // The rejection quotes the value's start, never all of it.
      EXPECT_LT(answered.error().size(), 200u) << answered.error();
    }

    // The call at the bound may have left records; cleared, anything found after the loop comes
    // from a refused call.
    platform.processes.clear();
    platform.files.clear();
    logo_calls.clear();
    // One level too many tests the edge itself; 100,000 more tests that the refusal also holds for
    // input far beyond it.
    for (const std::size_t depth : {deepest + 1, deepest + 100'000}) {
      const Reply refused = call(c.command, args_with(depth, objects));
      ASSERT_FALSE(refused);
      EXPECT_EQ(refused.error(), "the arguments of a call may nest arrays and objects at most 256 levels deep");
    }
    EXPECT_TRUE(platform.processes.empty());
    EXPECT_TRUE(platform.files.empty());
    EXPECT_TRUE(logo_calls.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CallDepth,
    ::testing::Values(
        DepthCase{"app_info", "lv_app_info", R"({"extra":@})", 1, "ok"},
        DepthCase{"list_printers", "lv_list_printers", R"({"extra":@})", 1, "ok"},
        DepthCase{"print_extra_key", "lv_print_html", R"({"request":{)" + request_base + R"(,"extra":@}})", 2, "ok"},
        DepthCase{"print_width", "lv_print_html", R"({"request":{)" + request_base + R"(,"width_mm":@}})", 2,
                  "invalid args `request` for command `lv_print_html`: invalid value: "},
        DepthCase{"print_request", "lv_print_html", R"({"request":@})", 1,
                  "invalid args `request` for command `lv_print_html`: "},
        DepthCase{"logo_url", "lv_rasterize_receipt_logo", R"({"url":@})", 1,
                  "invalid args `url` for command `lv_rasterize_receipt_logo`"},
        DepthCase{"store_value", "plugin:store|set", R"({"path":"s.json","key":"k","value":@})", 1, "ok"},
        DepthCase{"store_defaults", "plugin:store|load", R"({"path":"d.json","defaults":{"k":@}})", 2, "ok"}),
    [](const auto& param_info) { return param_info.param.name; });

// A store value at the bound is saved, and the file reads back in a later run.
TEST_F(CallDepth, AStoreValueAtTheBoundIsSavedAndLoadsAgain) {
  ASSERT_TRUE(call("plugin:store|load", R"({"path":"s.json"})"));
  // The arguments object holding the value is the first level, so 255 levels inside it reach the
  // bound of 256.
  const std::string value = nested(limit - 1, true);
  ASSERT_TRUE(call("plugin:store|set", R"({"path":"s.json","key":"k","value":)" + value + "}"));
  ASSERT_TRUE(call("plugin:store|save", R"({"path":"s.json"})"));
  // A second plugin on the same folder starts without the first one's memory, so what it returns
  // was read from the saved file.
  store::StorePlugin next_run;
  ASSERT_TRUE(next_run.initialize(PluginContext{.data_dir = folder}));
  ASSERT_TRUE(next_run.call("load", {{"path", "s.json"}}));
  // dump() writes no blanks, and neither does nested, so the two texts can be compared as they
  // are.
  EXPECT_EQ(next_run.call("get", {{"path", "s.json"}, {"key", "k"}})->dump(), value);
}

}  // namespace
}  // namespace lv::webview
