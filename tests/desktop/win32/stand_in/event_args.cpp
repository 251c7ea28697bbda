/*
 * Records what the app does with an event's arguments and answers its questions about them. The
 * setters use log_call, not admit_call, so a call from a wrong thread is logged as a fault but
 * still takes effect.
 */
#include "stand_in/event_args.hpp"

#include "stand_in/call_log.hpp"

namespace lv::stand_in {

HRESULT NewWindowArgs::put_NewWindow(ICoreWebView2* view) {
  log_call("NewWindowRequestedEventArgs.put_NewWindow", {{"given", view != nullptr}});
  // The reference keeps the view alive for get_NewWindow() even if the app releases its own.
  new_window_ = ComPtr<ICoreWebView2>::share(view);
  return S_OK;
}

HRESULT NewWindowArgs::put_Handled(BOOL handled) {
  log_call("NewWindowRequestedEventArgs.put_Handled", {{"value", handled != FALSE}});
  handled_ = handled != FALSE;
  return S_OK;
}

HRESULT NewWindowArgs::get_Handled(BOOL* handled) { return hand_out_flag(handled_, handled); }

// The pages ask for windows when a user clicks.
HRESULT NewWindowArgs::get_IsUserInitiated(BOOL* user) { return hand_out_flag(true, user); }

HRESULT ContentLoadingArgs::get_IsErrorPage(BOOL* error_page) { return hand_out_flag(false, error_page); }

HRESULT ContentLoadingArgs::get_NavigationId(UINT64* navigation) {
  if (navigation == nullptr) return E_POINTER;
  *navigation = navigation_;
  return S_OK;
}

}  // namespace lv::stand_in
