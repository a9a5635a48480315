/*
 * Writes and removes the control's registry entries from two constant tables, one for the class
 * and one for the type library. Registration takes a copy of the store, deletes the old class key,
 * then sends both tables through Write, which turns each row into a full key and its data. On a
 * failure the copy is put back. Unregistration does not walk the tables: it has its own lists of
 * keys, so a new top-level key in a table needs an entry there too.
 */
#include "control/framework/registration.h"

#include <filesystem>
#include <string>

#include "control/framework/identity.h"
#include "platform/com/guid.h"

namespace control::framework {
namespace {

using D = RegEntry::Data;

// Macros rather than constants, because the tables below join them to other string literals at
// compile time.
#define TAVIK_CLSID_KEY "CLSID\\{7F642DF6-9C09-49df-99BF-1E1777F7EA92}"
#define TAVIK_LIBID "{F20FDCE1-A918-4081-A1A8-D54396A5E27A}"
#define TAVIK_IID "{5ECF0FCD-0450-4357-B8E2-50DCF91A1259}"

constexpr const char* kClsidKey = TAVIK_CLSID_KEY;

// Rows are written from top to bottom. A row carries one value, so a key with two values, such as
// InprocServer32, takes two rows. The text of a kModule row is not used. The MiscStatus\1 text is
// kMiscStatus in decimal and has to change with it.
const RegEntry kClassEntries[] = {
    {"Gif89.Gif89.1", "", D::kText, kProgIdText},
    {"Gif89.Gif89.1\\CLSID", "", D::kText, kClsidText},
    {"Gif89.Gif89", "", D::kText, kProgIdText},
    {"Gif89.Gif89\\CurVer", "", D::kText, kProgId},
    {TAVIK_CLSID_KEY, "", D::kText, kClassKeyText},
    {TAVIK_CLSID_KEY "\\ProgID", "", D::kText, kProgId},
    {TAVIK_CLSID_KEY "\\VersionIndependentProgID", "", D::kText, kVersionIndependentProgId},
    {TAVIK_CLSID_KEY "\\Programmable", "", D::kText, "", true},
    {TAVIK_CLSID_KEY "\\InprocServer32", "", D::kModule, ""},
    {TAVIK_CLSID_KEY "\\InprocServer32", "ThreadingModel", D::kText, kThreadingModel},
    {TAVIK_CLSID_KEY "\\Control", "", D::kText, "", true},
    {TAVIK_CLSID_KEY "\\Insertable", "", D::kText, "", true},
    {TAVIK_CLSID_KEY "\\ToolboxBitmap32", "", D::kModuleAnd, kToolboxBitmapSuffix},
    {TAVIK_CLSID_KEY "\\MiscStatus", "", D::kText, "0"},
    {TAVIK_CLSID_KEY "\\MiscStatus\\1", "", D::kText, "131473"},
    {TAVIK_CLSID_KEY "\\TypeLib", "", D::kText, kLibidText},
    {TAVIK_CLSID_KEY "\\Version", "", D::kText, kTypeLibVersionText},
};

// What registering a type library writes: the library under its LIBID and
// version (help text, the file for locale 0 on the 32-bit platform, flags,
// help folder) and each dual interface with the automation marshaller.
constexpr const char* kAutomationMarshaller = "{00020424-0000-0000-C000-000000000046}";
// The key \1.0\0 has no row of its own; it comes into being as the parent of win32. HELPDIR
// receives the module's folder, not its file.
const RegEntry kTypeLibEntries[] = {
    {"TypeLib\\" TAVIK_LIBID "\\1.0", "", D::kText, kTypeLibHelp},
    {"TypeLib\\" TAVIK_LIBID "\\1.0\\0\\win32", "", D::kModule, ""},
    {"TypeLib\\" TAVIK_LIBID "\\1.0\\FLAGS", "", D::kText, "0"},
    {"TypeLib\\" TAVIK_LIBID "\\1.0\\HELPDIR", "", D::kModuleDir, ""},
    {"Interface\\" TAVIK_IID, "", D::kText, kInterfaceName},
    {"Interface\\" TAVIK_IID "\\ProxyStubClsid", "", D::kText, kAutomationMarshaller},
    {"Interface\\" TAVIK_IID "\\ProxyStubClsid32", "", D::kText, kAutomationMarshaller},
    {"Interface\\" TAVIK_IID "\\TypeLib", "", D::kText, TAVIK_LIBID},
    {"Interface\\" TAVIK_IID "\\TypeLib", "Version", D::kText, kTypeLibVersionText},
};

// The keys removed whole on unregistration, and the shared parents that go
// when nothing else is left in them.
const char* const kOwnedKeys[] = {"Gif89.Gif89.1", "Gif89.Gif89", TAVIK_CLSID_KEY,
                                  "TypeLib\\" TAVIK_LIBID "\\1.0", "Interface\\" TAVIK_IID};
// Order matters: the library's own key comes before TypeLib, since removing it may be what leaves
// TypeLib empty. Only version 1.0 is owned above, so another version keeps both in place.
const char* const kSharedParents[] = {"TypeLib\\" TAVIK_LIBID, "CLSID", "TypeLib", "Interface"};

// These tie the spelled-out texts to the binary identifiers at compile time. Letter case does not
// matter in these three, so 49df and 49DF are the same identifier.
static_assert(*com::ParseGuid(TAVIK_LIBID) == LIBID_GIF89Lib);
static_assert(*com::ParseGuid(TAVIK_IID) == IID_IGif89a3);
static_assert(*com::ParseGuid(kClsidText) == CLSID_Gif89a3);
// Skips the six characters of "CLSID\" and compares as text, so here the letter case must agree as
// well.
static_assert(std::string_view(TAVIK_CLSID_KEY).substr(6) == std::string_view(kClsidText));

// Stops at the first refused write and leaves the earlier ones in the store; undoing them is the
// caller's part.
bool Write(sys::RegistryStore& reg, std::span<const RegEntry> entries, std::string_view module_path) {
  for (const RegEntry& e : entries) {
    std::string key = FullKey(e.key);
    bool ok = e.empty_key ? reg.CreateKey(key) : reg.SetValue(key, e.name, EntryData(e, module_path));
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::span<const RegEntry> ClassEntries() { return kClassEntries; }
std::span<const RegEntry> TypeLibEntries() { return kTypeLibEntries; }

std::string FullKey(std::string_view key) { return std::string(kClassesRoot) + "\\" + std::string(key); }

std::string EntryData(const RegEntry& e, std::string_view module_path) {
  switch (e.data) {
    case D::kText:
      return e.text;
    case D::kModule:
      return std::string(module_path);
    case D::kModuleDir:
      // For /opt/tavik/lib/tavik.ocx this gives /opt/tavik/lib.
      return std::filesystem::path(module_path).parent_path().string();
    case D::kModuleAnd:
      // The text is appended as it stands: /opt/tavik/lib/tavik.ocx with ",1" gives
      // /opt/tavik/lib/tavik.ocx,1.
      return std::string(module_path) + e.text;
  }
  return {};
}

HRESULT RegisterServer(sys::RegistryStore& reg, std::string_view module_path) {
  if (module_path.empty()) return E_INVALIDARG;
  // A full copy, taken before the first change; the deletion below could not be undone without it.
  const sys::RegistryStore::Tree before = reg.tree();
  HRESULT hr = S_OK;
  // The class identifier's key is written whole: what an earlier
  // registration left there goes first.
  std::string clsid_key = FullKey(kClsidKey);
  // The chain ends at the first failure, so the type library is not touched once the class part
  // has failed, and the code names the group that did. The program identifier keys are not deleted
  // first, just written over.
  if (reg.KeyExists(clsid_key) && !reg.DeleteTree(clsid_key))
    hr = SELFREG_E_CLASS;
  else if (!Write(reg, kClassEntries, module_path))
    hr = SELFREG_E_CLASS;
  else if (!Write(reg, kTypeLibEntries, module_path))
    hr = SELFREG_E_TYPELIB;
  if (FAILED(hr)) reg.Restore(before);
  return hr;
}

HRESULT UnregisterServer(sys::RegistryStore& reg) {
  HRESULT hr = S_OK;
  for (const char* k : kOwnedKeys) {
    std::string key = FullKey(k);
    // An absent key is skipped and leaves hr alone. A refusal is remembered while the loop goes on
    // to the other keys.
    if (reg.KeyExists(key) && !reg.DeleteTree(key)) hr = SELFREG_E_CLASS;
  }
  for (const char* k : kSharedParents) {
    std::string key = FullKey(k);
    // A parent that still holds a subkey or a value belongs to others as well and stays.
    if (reg.KeyExists(key) && reg.SubKeys(key).empty() && reg.Values(key).empty()) reg.DeleteTree(key);
  }
  return hr;
}

}  // namespace control::framework
