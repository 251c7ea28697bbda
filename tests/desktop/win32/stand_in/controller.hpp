#pragma once
// The controller: the web view's place in the app's window (bounds, visibility, the parent
// window, the keyboard) and its end. Every change the app makes is logged, the bounds with the
// parent's client area at that moment, a focus move with whether the parent was active.
#include "base/reply.hpp"
#include "stand_in/object.hpp"
#include "stand_in/web_view.hpp"

namespace lv::stand_in {

class Controller final : public Object<ICoreWebView2Controller4> {
 public:
  Controller(HWND parent, Player& player) : parent_(parent), view_(make<WebView>(player)) {}
  HWND parent() const { return parent_; }
  WebView& view() const { return *view_.get(); }

  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override;
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parent) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* allowed) override;
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL allowed) override;

 private:
  // admit_call for a method of this object.
  HRESULT admit(const char* method, Json details = Json::object()) const;

  HWND parent_;
  ComPtr<WebView> view_;
  RECT bounds_{};
  bool visible_ = true;
  bool external_drop_ = true;  // the runtime's default
  bool closed_ = false;
};

}  // namespace lv::stand_in
