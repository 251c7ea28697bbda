#pragma once
// The little of COM that the WebView2 engine needs, written out because MinGW has no WRL.
#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace lv::webview::webview2 {

// Holds one reference to a COM object and releases it when it goes.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr& other) : ptr_(other.ptr_) {
    if (ptr_ != nullptr) ptr_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Takes over a reference the caller already owns.
  static ComPtr adopt(T* ptr) {
    ComPtr out;
    out.ptr_ = ptr;
    return out;
  }
  // Adds a reference of its own to one that is only lent (an event's sender or arguments).
  static ComPtr share(T* ptr) {
    if (ptr != nullptr) ptr->AddRef();
    return adopt(ptr);
  }

  // For an out-parameter that hands over a reference.
  T** put() {
    reset();
    return &ptr_;
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  void reset() {
    if (ptr_ != nullptr) std::exchange(ptr_, nullptr)->Release();
  }

  // The object's interface `iid`; empty when it has none (an older runtime).
  template <class U>
  ComPtr<U> as(const IID& iid) const {
    ComPtr<U> out;
    if (ptr_ != nullptr) ptr_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
    return out;
  }

 private:
  T* ptr_ = nullptr;
};

// COM objects end through Release, never through a pointer to their interface, so COM interfaces
// have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// A COM object for one of WebView2's callback interfaces, whose single method Invoke(Args...)
// calls a function. The runtime may call it from its message handling only, on the main thread,
// but holds and releases references from wherever it likes, so the count is atomic.
template <class Interface, class... Args>
class Handler final : public Interface {
 public:
  using Fn = std::function<HRESULT(Args...)>;

  static ComPtr<Interface> make(const IID& iid, Fn fn) { return ComPtr<Interface>::adopt(new Handler(iid, std::move(fn))); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(riid, iid_) || IsEqualIID(riid, IID_IUnknown)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  Handler(const IID& iid, Fn fn) : iid_(iid), fn_(std::move(fn)) {}
  ~Handler() = default;

  const IID& iid_;
  Fn fn_;
  std::atomic<ULONG> count_{1};
};
#pragma GCC diagnostic pop

}  // namespace lv::webview::webview2
