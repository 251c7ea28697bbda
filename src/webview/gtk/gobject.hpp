#pragma once
// Owning pointers for GLib and WebKit objects, and signal connections to a member function, so
// the engine writes no unref, free or callback cast by hand.
#include <glib-object.h>

#include <memory>
#include <type_traits>

namespace lv::webview::gtk {

// Releases an object with the library's own function for its type.
template <auto release>
struct Release {
  template <class T>
  void operator()(T* object) const {
    release(object);
  }
};

// Owns one reference; `Owned<GBytes, g_bytes_unref>`, or `Object<T>` for a GObject.
template <class T, auto release>
using Owned = std::unique_ptr<T, Release<release>>;

template <class T>
using Object = Owned<T, g_object_unref>;

// Takes over a reference the caller was handed (a "new" or "ref" function's result).
template <class T>
Object<T> adopt(T* object) {
  return Object<T>(object);
}

// Adds a reference of its own to an object that is only lent.
template <class T>
Object<T> share(T* object) {
  return Object<T>(static_cast<T*>(g_object_ref(object)));
}

namespace detail {

template <auto method>
struct Trampoline;

// A signal's handler receives the instance, the signal's arguments and the user data; the member
// function receives all but the user data, which is the object it is called on.
template <class Self, class R, class... Args, R (Self::*method)(Args...)>
struct Trampoline<method> {
  static R call(Args... args, gpointer self) { return (static_cast<Self*>(self)->*method)(args...); }
};

template <class Self, class R, class... Args, R (Self::*method)(Args...) const>
struct Trampoline<method> {
  static R call(Args... args, gpointer self) { return (static_cast<const Self*>(self)->*method)(args...); }
};

}  // namespace detail

// The plain callback (arguments, then user data) that calls `method` on `self`.
template <auto method>
constexpr auto callback = &detail::Trampoline<method>::call;

// Connects `signal` of `instance` to `method` of `self`, which must outlive the connection.
template <auto method, class Self>
gulong connect(gpointer instance, const char* signal, Self* self) {
  return g_signal_connect(instance, signal, G_CALLBACK(callback<method>), self);
}

}  // namespace lv::webview::gtk
