/*
 * Makes the objects the app asks for: a controller, handed over later through the player's message
 * queue, and responses, handed over at once. Bad arguments are refused in the call itself, after
 * it is logged.
 */
#include "stand_in/environment.hpp"

#include "stand_in/call_log.hpp"
#include "stand_in/controller.hpp"
#include "stand_in/player.hpp"
#include "stand_in/web_resources.hpp"

namespace lv::stand_in {

HRESULT Environment::CreateCoreWebView2Controller(HWND parent,
                                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
  const bool window = ::IsWindow(parent) != FALSE;
  log_call("Environment.CreateCoreWebView2Controller", {{"parent_is_window", window}});
  if (!window) return E_INVALIDARG;
  if (done == nullptr) return E_POINTER;
  // The task holds its own reference to the handler, which the app may release once this call
  // returns. The player gets the controller before the handler runs, as the steps reach the window
  // and the view through it.
  player_.post([&player = player_, parent, done = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(done)] {
    const auto controller = make<Controller>(parent, player);
    player.attach(controller);
    done->Invoke(S_OK, controller.get());
  });
  return S_OK;
}

HRESULT Environment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                               ICoreWebView2WebResourceResponse** response) {
  log_call("Environment.CreateWebResourceResponse", {{"status", status}});
  // A null reason or header text becomes an empty string.
  return hand_out(make<Response>(content, status, reason != nullptr ? reason : L"", headers != nullptr ? headers : L""),
                  response);
}

HRESULT Environment::get_BrowserVersionString(LPWSTR* version) { return hand_out_text(L"0.0.0.0 stand-in", version); }

}  // namespace lv::stand_in
