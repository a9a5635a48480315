// IUnknown: reference counting and interface queries, the contract every
// object handed across the control's boundary keeps:
// - QueryInterface sets *ppv to the interface and adds a reference, or sets
//   it to null and returns E_NOINTERFACE (E_POINTER for a null ppv);
// - AddRef and Release return the new count (for diagnostics only); the
//   last Release destroys the object.
// Objects are not thread-safe unless they say so: they live on their
// creator's thread ("Apartment").
#pragma once
#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

using ULONG = uint32_t;
using DWORD = uint32_t;
using DISPID = int32_t;

constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

// The identifiers of the base interfaces.
constexpr IID IID_IUnknown = com::MakeGuid("{00000000-0000-0000-C000-000000000046}");
constexpr IID IID_IClassFactory = com::MakeGuid("{00000001-0000-0000-C000-000000000046}");
constexpr IID IID_IDispatch = com::MakeGuid("{00020400-0000-0000-C000-000000000046}");

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // released, never deleted through the interface
};

// A class object: makes instances of one class. `outer` non-null asks for an
// aggregated instance, which only IUnknown may be asked of.
class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  virtual HRESULT LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

namespace com {

// Holds one reference; releases it on destruction.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() { reset(); }
  void reset() {
    if (p_) p_->Release();
    p_ = nullptr;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For QueryInterface-style out-parameters.
  void** out() {
    reset();
    return reinterpret_cast<void**>(&p_);
  }

 private:
  T* p_ = nullptr;
};

}  // namespace com
