#pragma once
// What every object of the stand-in runtime shares: a reference count, QueryInterface for the one
// interface it offers (with the interfaces that one derives from), and text handed out as the
// runtime hands it out, in CoTaskMem the caller frees.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string_view>
#include <utility>

#include "stand_in/not_implemented.hpp"
#include "webview/webview2/com.hpp"

namespace lv::stand_in {

using webview::webview2::ComPtr;

// COM objects end through Release, never through a pointer to their interface, so the interfaces
// have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class Interface>
class Object : public NotImplemented<Interface> {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!NotImplemented<Interface>::offers(iid)) return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  Object() = default;
  virtual ~Object() = default;

 private:
  std::atomic<ULONG> count_{1};
};
#pragma GCC diagnostic pop

// A new object of type T; the one reference is the holder's.
template <class T, class... Args>
ComPtr<T> make(Args&&... args) {
  return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

// An out-parameter's share of an object the stand-in holds.
template <class T, class U>
HRESULT hand_out(const ComPtr<T>& object, U** out) {
  if (out == nullptr) return E_POINTER;
  *out = object.get();
  if (*out != nullptr) (*out)->AddRef();
  return S_OK;
}

inline HRESULT hand_out_flag(bool value, BOOL* out) {
  if (out == nullptr) return E_POINTER;
  *out = value ? TRUE : FALSE;
  return S_OK;
}

inline HRESULT hand_out_text(std::wstring_view text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*out, text.data(), text.size() * sizeof(wchar_t));
  (*out)[text.size()] = L'\0';
  return S_OK;
}

}  // namespace lv::stand_in
