// Small COM helpers over the declarations in webview2_api.h: an owning reference, an owning
// task-memory string, and our own handler objects made from a function.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/windows/webview2_api.h"

namespace qimo::webview2 {

// Owns one reference to a COM object.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller already holds.
  explicit ComRef(T* object) : object_(object) {}
  ~ComRef() { reset(); }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  // A new reference to an object someone else holds.
  static ComRef share(T* object) {
    if (object) as_unknown(object)->AddRef();
    return ComRef(object);
  }
  void reset() {
    if (T* object = std::exchange(object_, nullptr)) as_unknown(object)->Release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T** put() {
    reset();
    return &object_;
  }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// A string the runtime allocated with CoTaskMemAlloc.
class TaskString {
 public:
  TaskString() = default;
  ~TaskString() { CoTaskMemFree(text_); }
  TaskString(const TaskString&) = delete;
  TaskString& operator=(const TaskString&) = delete;
  LPWSTR* put() {
    CoTaskMemFree(text_);
    text_ = nullptr;
    return &text_;
  }
  std::wstring value() const { return text_ ? std::wstring(text_) : std::wstring(); }

 private:
  LPWSTR text_ = nullptr;
};

// A copy of `text` in task memory, for an out-string that the caller frees.
inline LPWSTR task_copy(const std::wstring& text) {
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (copy) std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
  return copy;
}

inline bool same_iid(REFIID a, const GUID& b) {
  return IsEqualGUID(a, b);
}

// One of our handler objects: a reference-counted COM object whose Invoke calls `function`.
// Created with one reference, which the owning ComRef holds.
template <typename Interface, typename A, typename B>
class Handler {
 public:
  using Function = std::function<HRESULT(A, B)>;

  static ComRef<Interface> make(Function function) {
    auto* handler = new Handler(std::move(function));
    return ComRef<Interface>(&handler->interface_);
  }

 private:
  explicit Handler(Function function) : function_(std::move(function)) {}

  static Handler* self(Interface* object) {
    // interface_ is the first member, so the object's address is the handler's.
    return reinterpret_cast<Handler*>(object);
  }
  static HRESULT STDMETHODCALLTYPE query(Interface* object, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (same_iid(iid, IID_IUnknown) || same_iid(iid, Interface::kIid)) {
      *out = object;
      add_ref(object);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  static ULONG STDMETHODCALLTYPE add_ref(Interface* object) { return ++self(object)->refs_; }
  static ULONG STDMETHODCALLTYPE release(Interface* object) {
    const ULONG left = --self(object)->refs_;
    if (left == 0) delete self(object);
    return left;
  }
  static HRESULT STDMETHODCALLTYPE invoke(Interface* object, A a, B b) {
    // No exception may cross into the runtime.
    try {
      return self(object)->function_(a, b);
    } catch (...) {
      return E_FAIL;
    }
  }

  static constexpr typename Interface::Vtbl kVtbl{{&query, &add_ref, &release}, &invoke};

  Interface interface_{&kVtbl};
  std::atomic<ULONG> refs_{1};
  Function function_;
};

template <typename Interface, typename A, typename B>
ComRef<Interface> make_handler_for(const HandlerVtbl<Interface, A, B>*,
                                   std::type_identity_t<std::function<HRESULT(A, B)>> function) {
  return Handler<Interface, A, B>::make(std::move(function));
}

// make_handler<ICoreWebView2...Handler>([](A a, B b) { ... }): the handler's argument types
// come from its declaration.
template <typename Interface, typename Function>
ComRef<Interface> make_handler(Function&& function) {
  return make_handler_for(static_cast<const typename Interface::Vtbl*>(nullptr),
                          std::forward<Function>(function));
}

}  // namespace qimo::webview2
