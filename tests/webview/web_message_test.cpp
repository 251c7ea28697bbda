/*
 * Pins down how a page's call crosses into native code and back. read_web_message parses an
 * envelope holding an id and the call as JSON text, and web_message_reply wraps the answer under
 * the same id. The parsed result has two layers: an empty outer value means there is nothing to
 * answer, while a request holding an error means the id was readable and the caller is owed that
 * text. The last test runs the script from web_message_post in Node, where the id is what pairs a
 * reply with its promise.
 */
#include "webview/web_message.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/node_script.hpp"

namespace lv::webview {
namespace {

TEST(ReadWebMessage, ACallWithItsId) {
  // The inner quotes are escaped because message is a string holding JSON, not a nested object, so
  // the text is parsed twice: first the envelope, then the call.
  const auto message = read_web_message(R"({"id":7,"message":"{\"cmd\":\"lv_app_info\",\"args\":{\"a\":1}}"})");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->id, 7);
  ASSERT_TRUE(message->request) << message->request.error().text;
  EXPECT_EQ(message->request->command, "lv_app_info");
  EXPECT_EQ(message->request->args, Json({{"a", 1}}));
}

TEST(ReadWebMessage, NotACallOfTheBridgeIsIgnored) {
  // None of these yields an integer id: the text does not parse, is not an object, or its id is
  // missing, a string, a fraction or null. Without an id no reply could be addressed.
  for (std::string_view json : {"", "nonsense", "[1,2]", "\"text\"", R"({"message":"{}"})", R"({"id":"7","message":"{}"})",
                                R"({"id":1.5,"message":"{}"})", R"({"id":null})"})
    EXPECT_FALSE(read_web_message(json)) << json;
}

TEST(ReadWebMessage, ABadCallIsAnsweredWithItsFault) {
  struct Case {
    std::string_view json, fault;
  };
  // With id 3 readable, the cases fail one layer further in each time: message absent or not a
  // string, its text not JSON, then an object without cmd.
  for (const Case& c : {Case{R"({"id":3})", "a call must be one JSON text"},
                        Case{R"({"id":3,"message":{"cmd":"x"}})", "a call must be one JSON text"},
                        Case{R"({"id":3,"message":"not json"})", "a call must be one JSON object"},
                        Case{R"({"id":3,"message":"{\"args\":{}}"})", "a call must name its command in \"cmd\""}}) {
    const auto message = read_web_message(c.json);
    ASSERT_TRUE(message) << c.json;
    EXPECT_EQ(message->id, 3);
    ASSERT_FALSE(message->request) << c.json;
    EXPECT_EQ(message->request.error().text, c.fault) << c.json;
  }
}

// The WebView2 door: a call too deep inside its envelope is answered with the refusal; an envelope
// itself too deep has no id anyone could read, and is dropped.
TEST(ReadWebMessage, DepthIsBoundedInsideAndOutside) {
  // Depth 2 gives [[]]; 100'000 is far past the limit of 256.
  const auto deep = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const auto refused = read_web_message(R"({"id":4,"message":"{\"cmd\":\"lv_app_info\",\"args\":{\"x\":)" +
                                        deep(100'000) + R"(}}"})");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->id, 4);
  ASSERT_FALSE(refused->request);
  EXPECT_EQ(refused->request.error().text, "the arguments of a call may nest arrays and objects at most 256 levels deep");
  EXPECT_FALSE(read_web_message(R"({"id":5,"message":"x","pad":)" + deep(100'000) + "}"));
}

TEST(WebMessageReply, CarriesTheIdAndTheReplyText) {
  EXPECT_EQ(web_message_reply(5, Reply(Json{{"name", "Lumenvale"}})),
            R"({"id":5,"reply":"{\"ok\":true,\"value\":{\"name\":\"Lumenvale\"}}"})");
  EXPECT_EQ(web_message_reply(6, Reply(std::unexpect, "not allowed")), R"({"id":6,"reply":"{\"ok\":false,\"error\":\"not allowed\"}"})");
  // Text that is not UTF-8 reaches the page replaced, rather than failing the reply.
  EXPECT_EQ(web_message_reply(8, Reply(std::unexpect, "bad \xff")),
            R"({"id":8,"reply":"{\"ok\":false,\"error\":\"bad )" "\xEF\xBF\xBD" R"(\"}"})");
}

#ifndef _WIN32
// The page side, run by Node against a port that answers out of order and also sends a message
// that is no reply: each promise gets its own reply.
TEST(WebMessagePost, EachCallGetsItsOwnReply) {
  // The fake port records what is posted, and the script reads the ids back from there, so the
  // test does not depend on how ids are numbered. The call for b is answered before the one for a.
  const std::string script = "var port = { listeners: [], addEventListener: function (type, f) { this.listeners.push(f); },"
                             " postMessage: function (m) { sent.push(m); } };\n"
                             "var sent = [];\n"
                             "var post = " + web_message_post("port") + ";\n"
                             "var first = post('a'), second = post('b');\n"
                             "function deliver(data) { port.listeners.forEach(function (f) { f({ data: data }); }); }\n"
                             "deliver(null); deliver({ id: 99, reply: 'stray' });\n"
                             "deliver({ id: sent[1].id, reply: 'reply to ' + sent[1].message });\n"
                             "deliver({ id: sent[0].id, reply: 'reply to ' + sent[0].message });\n"
                             "Promise.all([first, second]).then(function (r) { console.log(JSON.stringify(r)); });\n";
  const std::string out = lv::testing::run_in_node(script, "web_message_post.js");
  // Promise.all keeps the order of its inputs, not of settling, so a comes first although b was
  // answered first.
  EXPECT_EQ(out, "[\"reply to a\",\"reply to b\"]\n");
}
#endif

}  // namespace
}  // namespace lv::webview
