/*
 * Gives COM its way into the module: creating the control, deciding when the module may unload,
 * and registering it. DllGetClassObject hands out one shared factory, whose CreateInstance makes
 * the control objects. Two atomic counters, one for live objects and one for locks, must both be
 * zero before DllCanUnloadNow agrees. Registration is a separate path that loads the registry
 * store, changes it and saves it.
 */
#include "control/module.h"

#include <atomic>
#include <filesystem>
#include <new>

#include "control/control_object.h"
#include "control/framework/identity.h"
#include "control/framework/registration.h"
#include "platform/sys/registry_store.h"

namespace control::framework {
namespace {

// Moves only through ObjectCreated and ObjectDestroyed, which must be called in pairs.
// CreateInstance does not count by itself.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// The one class object. It is never destroyed; each reference a caller holds
// on it keeps the module loaded, as a lock does.
class ClassFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  // Returns the lock count shared with LockServer, not a count of this object's own references.
  ULONG AddRef() override { return ULONG(++g_locks); }
  ULONG Release() override { return ULONG(--g_locks); }

  // An aggregated part can be asked for its IUnknown only. The object is
  // destroyed again when the first query fails.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    auto* obj = new (std::nothrow) ControlObject(outer);
    if (!obj) return E_OUTOFMEMORY;
    // COM aggregation needs the outer object to receive the part's own IUnknown, hence the query
    // through inner().
    HRESULT hr = obj->inner()->QueryInterface(riid, ppv);
    if (FAILED(hr)) delete obj;
    return hr;
  }
  HRESULT LockServer(bool lock) override {
    if (lock)
      ++g_locks;
    else
      --g_locks;
    return S_OK;
  }
};

ClassFactory g_factory;

}  // namespace

long LiveObjects() { return g_objects.load(); }
long ServerLocks() { return g_locks.load(); }
void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }

}  // namespace control::framework

using namespace control::framework;

HRESULT DllCanUnloadNow() { return (LiveObjects() == 0 && ServerLocks() == 0) ? S_OK : S_FALSE; }

HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != CLSID_Gif89a3) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

HRESULT DllRegisterServer(std::string_view module_path) {
  if (module_path.empty()) return E_INVALIDARG;
  std::error_code ec;
  // Made absolute so the registered path does not depend on a later process's current directory.
  std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(module_path), ec);
  if (ec) return E_INVALIDARG;
  sys::RegistryStore reg(sys::RegistryStore::DefaultPath());
  if (!reg.Load()) return SELFREG_E_CLASS;
  HRESULT hr = RegisterServer(reg, full.lexically_normal().string());
  // Leaves before Save, so a half-made registration is not written.
  if (FAILED(hr)) return hr;
  return reg.Save() ? S_OK : SELFREG_E_CLASS;
}

HRESULT DllUnregisterServer() {
  sys::RegistryStore reg(sys::RegistryStore::DefaultPath());
  if (!reg.Load()) return SELFREG_E_CLASS;
  HRESULT hr = UnregisterServer(reg);
  // Saves even when UnregisterServer failed, so the removals it did make are kept.
  if (!reg.Save()) return SELFREG_E_CLASS;
  return hr;
}
