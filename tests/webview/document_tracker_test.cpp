#include "webview/document_tracker.hpp"

#include <gtest/gtest.h>

namespace lv::webview {
namespace {

constexpr std::string_view app_page = "http://lumenvale.localhost/index.html";

TEST(DocumentTracker, CallerIsKnownByTheSendersOriginAndTheWindowLabel) {
  DocumentTracker documents("main");
  documents.committed(app_page);
  const DocumentTracker::Call call = documents.receive("HTTP://Lumenvale.LocalHost/settings#printers");
  EXPECT_EQ(call.caller.window_label, "main");
  EXPECT_EQ(call.caller.origin, "http://lumenvale.localhost");
  EXPECT_TRUE(documents.may_deliver(call));
}

TEST(DocumentTracker, EngineThatCannotNameTheSenderGetsTheCommittedDocument) {
  DocumentTracker documents("main");
  EXPECT_EQ(documents.receive(std::nullopt).caller.origin, "");
  EXPECT_FALSE(documents.may_deliver(documents.receive(std::nullopt)));
  documents.committed("lumenvale://localhost/index.html");
  const DocumentTracker::Call call = documents.receive(std::nullopt);
  EXPECT_EQ(call.caller.origin, "lumenvale://localhost");
  EXPECT_TRUE(documents.may_deliver(call));
}

TEST(DocumentTracker, ReplyIsDroppedOnceAnotherDocumentIsCommitted) {
  struct Case {
    const char* name;
    std::string_view next;
  };
  // Another site, and a reload of the same page: the new document numbers its calls afresh.
  for (const Case& c : {Case{"another site", "https://elsewhere.example/"}, Case{"same page again", app_page}}) {
    DocumentTracker documents("main");
    EXPECT_EQ(documents.committed(app_page), 0U) << c.name << ": no document before the first";
    const DocumentTracker::Call call = documents.receive(app_page);
    EXPECT_EQ(documents.committed(c.next), call.caller.document) << c.name << ": the left one is named";
    EXPECT_FALSE(documents.may_deliver(call)) << c.name;
    EXPECT_TRUE(documents.may_deliver(documents.receive(c.next))) << c.name;
  }
}

TEST(DocumentTracker, MessageFromADocumentOfAnotherOriginThanTheShownOneIsNeverAnswered) {
  DocumentTracker documents("main");
  documents.committed("https://elsewhere.example/");
  // A message the old document sent before it went, arriving late.
  const DocumentTracker::Call late = documents.receive(app_page);
  EXPECT_EQ(late.caller.origin, "http://lumenvale.localhost");
  EXPECT_FALSE(documents.may_deliver(late));
}

TEST(DocumentTracker, CallsOfADocumentWhoseProcessDiedAreNeverAnsweredNotEvenIntoItsSuccessor) {
  DocumentTracker documents("main");
  documents.committed(app_page);
  const DocumentTracker::Call pending = documents.receive(app_page);
  documents.lost();
  EXPECT_FALSE(documents.may_deliver(pending));
  // Until a new document is committed, nothing counts as sent by a shown document.
  EXPECT_FALSE(documents.may_deliver(documents.receive(app_page)));
  EXPECT_FALSE(documents.may_deliver(documents.receive(std::nullopt)));
  // The start page loaded again: same origin, same address, and still the old call goes unanswered.
  documents.committed(app_page);
  EXPECT_FALSE(documents.may_deliver(pending));
  EXPECT_TRUE(documents.may_deliver(documents.receive(app_page)));
}

}  // namespace
}  // namespace lv::webview
