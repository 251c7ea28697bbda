#pragma once
// The handlers that the app added for one event of a runtime object, raised in the order added.
#include <windows.h>

#include <cstdint>
#include <map>

#include "stand_in/object.hpp"
#include "WebView2.h"

namespace lv::stand_in {

template <class Handler>
class EventList {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    token->value = next_++;
    handlers_.emplace(token->value, ComPtr<Handler>::share(handler));
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    handlers_.erase(token.value);
    return S_OK;
  }
  bool empty() const { return handlers_.empty(); }

  // Calls each handler; one that removes handlers while it runs removes them from later events.
  template <class... Args>
  void raise(Args... args) const {
    const auto handlers = handlers_;
    for (const auto& [token, handler] : handlers) handler->Invoke(args...);
  }

 private:
  std::map<std::int64_t, ComPtr<Handler>> handlers_;
  std::int64_t next_ = 1;
};

}  // namespace lv::stand_in
