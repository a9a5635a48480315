// The control module's four entry points, as plain functions, and the
// counts that decide whether it may be unloaded: live objects, and server
// locks (LockServer, and every reference a caller holds on the class object).
//
// DllRegisterServer / DllUnregisterServer work on the registry store at
// sys::RegistryStore::DefaultPath() (the TAVIK_REGISTRY setting).
#pragma once
#include <string_view>

#include "platform/com/unknown.h"

// S_OK when no object and no server lock is alive, else S_FALSE.
HRESULT DllCanUnloadNow();
// The class object of Gif89a3 (IUnknown or IClassFactory), with a
// reference; CLASS_E_CLASSNOTAVAILABLE for any other class.
HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv);
// Registers the module at `module_path` (made absolute) as the control's
// server. The store file is replaced only when everything was written.
HRESULT DllRegisterServer(std::string_view module_path);
// Removes the registration; S_OK also when nothing was registered.
HRESULT DllUnregisterServer();

namespace control::framework {

long LiveObjects();
long ServerLocks();
// Called by ControlObject's constructor and destructor.
void ObjectCreated();
void ObjectDestroyed();

}  // namespace control::framework
