#pragma once
// The environment: makes the controller for the app's window and the responses with which the
// app answers resource requests.
#include "stand_in/object.hpp"

namespace lv::stand_in {

class Player;

class Environment final : public Object<ICoreWebView2Environment> {
 public:
  explicit Environment(Player& player) : player_(player) {}

  // The controller comes later, from the message loop, as the real runtime's does.
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;

 private:
  Player& player_;
};

}  // namespace lv::stand_in
