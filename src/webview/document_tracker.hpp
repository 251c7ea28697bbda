#pragma once
// Who is calling, and whether a reply may still be delivered: one rule for every engine.
//
// A call is known by the document that sent it: the origin of that document's address is the
// caller's origin for the permission check. Its reply is delivered only while that document is
// still the one shown. Once the view has committed another document, the reply is dropped: it
// must reach neither a page of another site nor a later page of the same site, whose calls are
// numbered afresh and could take it for the answer to one of its own. A document whose process
// died is left behind in the same way, before any successor exists. Either way the engine tells
// the application which document has gone, so its calls go with it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "webview/permissions.hpp"

namespace lv::webview {

class DocumentTracker {
 public:
  // A call as received: who sent it, and from which document (caller.document; 0: from no
  // document this tracker knows, never answered).
  struct Call {
    Caller caller;
  };

  explicit DocumentTracker(std::string window_label) : window_label_(std::move(window_label)) {}

  // The view committed a new document at `uri` (not a navigation within the same document).
  // Returns the document it replaces (0: none).
  std::uint64_t committed(std::string_view uri);

  // The document shown is gone without a successor yet (its process died): no reply reaches it,
  // and no call counts as coming from a shown document until the next one is committed. Returns
  // the document that went (0: none was shown).
  std::uint64_t lost();

  // A call from the document at `source` (the address the engine reports for the message's
  // sender); an engine that cannot tell passes nothing and the committed document is taken. A
  // source of another origin than the committed document is a document already left behind.
  Call receive(std::optional<std::string_view> source) const;

  // Whether the reply to `call` may still be delivered: its document is the one shown.
  bool may_deliver(const Call& call) const {
    return call.caller.document != 0 && call.caller.document == document_;
  }

 private:
  // The shown document goes (0: none was shown).
  std::uint64_t leave();

  std::string window_label_;
  std::string origin_;           // of the committed document
  std::uint64_t document_ = 0;   // counts the documents committed and lost
  bool shown_ = false;           // a committed document is shown and alive
};

}  // namespace lv::webview
