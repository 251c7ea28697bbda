// The entry that the WebView2 SDK's loader library calls in the runtime it found: with a scenario
// to play, an environment comes back from the message loop; without one the stand-in offers
// nothing (E_NOTIMPL), so a start fails as on a machine without a usable runtime. An app that
// makes a new environment (after the browser process exited) gets one of the same runtime, whose
// scenario plays on.
#include <windows.h>

#include "stand_in/call_log.hpp"
#include "stand_in/environment.hpp"
#include "stand_in/player.hpp"
#include "stand_in/scenario.hpp"

using lv::stand_in::ComPtr;

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, int runtime_type, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
  lv::stand_in::set_ui_thread();
  lv::stand_in::log_call("CreateWebViewEnvironmentWithOptionsInternal",
                         {{"user_data_folder", user_data_folder != nullptr ? lv::stand_in::utf8(user_data_folder) : ""},
                          {"runtime_type", runtime_type},
                          {"options_given", options != nullptr}});
  // The runtime lives as long as the process: the player is never freed.
  static lv::stand_in::Player* player = nullptr;
  if (player == nullptr) {
    auto steps = lv::stand_in::read_scenario();
    if (!steps) return E_NOTIMPL;
    auto* opened = new lv::stand_in::Player;
    if (!opened->open(std::move(*steps))) return HRESULT_FROM_WIN32(::GetLastError());
    player = opened;
  }
  if (done == nullptr) return E_POINTER;
  player->post([environment = lv::stand_in::make<lv::stand_in::Environment>(*player),
                done = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(done)] {
    done->Invoke(S_OK, environment.get());
  });
  return S_OK;
}
