/*
 * Keeps the controller's state and answers the app's calls on it. A setter first passes admit(),
 * which logs the call and may refuse it, and then changes its field, so a refused call leaves a
 * line but no change. The getters of plain values skip admit(): they log nothing and still answer
 * after Close().
 */
#include "stand_in/controller.hpp"

#include "stand_in/call_log.hpp"

namespace lv::stand_in {

// Adds the dead browser to the checks of admit_call. The call is logged in either case; a wrong
// thread keeps its own error, while a call that would otherwise pass gets the invalid-state error.
HRESULT Controller::admit(const char* method, Json details) const {
  // A controller whose browser process exited can only be closed.
  const bool dead = view_->browser_gone() && !closed_ && std::string_view(method) != "Close";
  if (dead) details["fault"] = "called after the browser process exited";
  const HRESULT admitted = admit_call(std::string("Controller.") + method, closed_, std::move(details));
  return SUCCEEDED(admitted) && dead ? HRESULT_FROM_WIN32(ERROR_INVALID_STATE) : admitted;
}

HRESULT Controller::get_CoreWebView2(ICoreWebView2** view) {
  if (HRESULT refused = admit("get_CoreWebView2"); FAILED(refused)) return refused;
  return hand_out(view_, view);
}

HRESULT Controller::get_IsVisible(BOOL* visible) { return hand_out_flag(visible_, visible); }

HRESULT Controller::put_IsVisible(BOOL visible) {
  if (HRESULT refused = admit("put_IsVisible", {{"value", visible != FALSE}}); FAILED(refused)) return refused;
  visible_ = visible != FALSE;
  return S_OK;
}

HRESULT Controller::get_Bounds(RECT* bounds) {
  if (bounds == nullptr) return E_POINTER;
  *bounds = bounds_;
  return S_OK;
}

HRESULT Controller::put_Bounds(RECT bounds) {
  // Measured before admit(), so the logged line holds the client area as it was when the app set
  // these bounds.
  RECT client{};
  ::GetClientRect(parent_, &client);
  if (HRESULT refused = admit("put_Bounds", {{"bounds", rect_json(bounds)},
                                              {"client", rect_json(client)},
                                              {"dpi", ::GetDpiForWindow(parent_)}});
      FAILED(refused))
    return refused;
  bounds_ = bounds;
  return S_OK;
}

HRESULT Controller::get_ParentWindow(HWND* parent) {
  if (parent == nullptr) return E_POINTER;
  *parent = parent_;
  return S_OK;
}

HRESULT Controller::put_ParentWindow(HWND parent) {
  if (HRESULT refused = admit("put_ParentWindow"); FAILED(refused)) return refused;
  parent_ = parent;
  return S_OK;
}

HRESULT Controller::NotifyParentWindowPositionChanged() { return admit("NotifyParentWindowPositionChanged"); }

HRESULT Controller::Close() {
  if (HRESULT refused = admit("Close"); FAILED(refused)) return refused;
  // The settings are read before the view closes. closed_ is set before view_->close(), so a call
  // that comes back during it is refused, as is a second Close().
  log_line({{"event", "Closed"},
            {"settings", view_->settings_snapshot()},
            {"allow_external_drop", external_drop_},
            {"bounds", rect_json(bounds_)}});
  closed_ = true;
  view_->close();
  return S_OK;
}

HRESULT Controller::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  const char* names[] = {"programmatic", "next", "previous"};
  // The enum values 0, 1 and 2 index the names; any other value, a negative one included, lies
  // past the array as size_t and is logged as "unknown".
  const auto index = static_cast<std::size_t>(reason);
  return admit("MoveFocus", {{"reason", index < std::size(names) ? names[index] : "unknown"},
                             {"parent_active", ::GetActiveWindow() == parent_}});
}

HRESULT Controller::get_AllowExternalDrop(BOOL* allowed) { return hand_out_flag(external_drop_, allowed); }

HRESULT Controller::put_AllowExternalDrop(BOOL allowed) {
  if (HRESULT refused = admit("put_AllowExternalDrop", {{"value", allowed != FALSE}}); FAILED(refused)) return refused;
  external_drop_ = allowed != FALSE;
  return S_OK;
}

}  // namespace lv::stand_in
