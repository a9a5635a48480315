// Self-registration: the registry entries that make the control findable by
// program identifier and class identifier, and the type library's entries
// beside them. All keys live under HKEY_CLASSES_ROOT of a sys::RegistryStore.
//
// RegisterServer writes every entry or none: when a write fails part way the
// store is put back as it was before the call and the failure is returned.
// The class identifier's key is deleted first and written whole, so a second
// registration replaces it (a stale subkey does not survive).
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"
#include "platform/sys/registry_store.h"

namespace control::framework {

constexpr HRESULT SELFREG_E_TYPELIB = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

constexpr const char* kClassesRoot = "HKEY_CLASSES_ROOT";

// One registry entry: a key (below HKEY_CLASSES_ROOT) and, unless `empty_key`,
// one string value of it. Data kinds: a fixed text, the module's path, the
// module's folder, or the module's path followed by `text`.
struct RegEntry {
  enum class Data { kText, kModule, kModuleDir, kModuleAnd };
  const char* key;
  const char* name;  // "" = the default value
  Data data;
  const char* text;
  bool empty_key = false;
};

// The class entries (program identifiers and the class identifier's key).
std::span<const RegEntry> ClassEntries();
// The entries the type library's registration writes (the library and its
// dual interface).
std::span<const RegEntry> TypeLibEntries();
// The value an entry holds for the given module path.
std::string EntryData(const RegEntry& e, std::string_view module_path);
// The full key path of an entry ("HKEY_CLASSES_ROOT\...").
std::string FullKey(std::string_view key);

// Writes the class entries, then the type library's. E_INVALIDARG for an
// empty module path; SELFREG_E_CLASS / SELFREG_E_TYPELIB when a write of that
// group fails (the store then holds what it held before).
HRESULT RegisterServer(sys::RegistryStore& reg, std::string_view module_path);
// Removes the program identifier keys and the class identifier's key whole,
// and the type library's entries; shared parent keys left empty go too.
// Entries already absent are no failure. SELFREG_E_CLASS when a removal was
// refused (the rest is still removed).
HRESULT UnregisterServer(sys::RegistryStore& reg);

}  // namespace control::framework
