/*
 * Checks registration by comparing the whole content of a store with a map written out by hand.
 * Collect and Contents turn a store into such a map, so a missing entry and an extra one both fail
 * the comparison. FailingStore refuses writes from a chosen point on, to test that a half-done
 * registration is undone. Most tests use a store in memory; the last goes through
 * DllRegisterServer and DllUnregisterServer and a store file in a temporary folder.
 */
#include "control/framework/registration.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "control/framework/identity.h"
#include "control/module.h"

using namespace control::framework;

namespace {

const std::string kModule = "/opt/tavik/lib/tavik.ocx";
const std::string kClsidKey = "HKEY_CLASSES_ROOT\\CLSID\\{7F642DF6-9C09-49df-99BF-1E1777F7EA92}";

// Every value a registration must leave, key -> (value name -> data); keys
// with no values are the empty keys.
using Expected = std::map<std::string, std::map<std::string, std::string>>;
// Spelled out instead of built from ClassEntries and TypeLibEntries, so a changed row or constant
// shows up as a difference. A deliberate change to the tables has to be made here too.
Expected ExpectedEntries(const std::string& module) {
  const std::string c = kClsidKey;
  const std::string lib = "HKEY_CLASSES_ROOT\\TypeLib\\{F20FDCE1-A918-4081-A1A8-D54396A5E27A}\\1.0";
  const std::string itf = "HKEY_CLASSES_ROOT\\Interface\\{5ECF0FCD-0450-4357-B8E2-50DCF91A1259}";
  const std::string marshaller = "{00020424-0000-0000-C000-000000000046}";
  // The key \0 under the library is listed without values: no row writes it, but it exists as the
  // parent of win32.
  return {
      {"HKEY_CLASSES_ROOT\\Gif89.Gif89.1", {{"", "Gif89 Class"}}},
      {"HKEY_CLASSES_ROOT\\Gif89.Gif89.1\\CLSID", {{"", "{7F642DF6-9C09-49df-99BF-1E1777F7EA92}"}}},
      {"HKEY_CLASSES_ROOT\\Gif89.Gif89", {{"", "Gif89 Class"}}},
      {"HKEY_CLASSES_ROOT\\Gif89.Gif89\\CurVer", {{"", "Gif89.Gif89.1"}}},
      {c, {{"", "Gif89 3 Class"}}},
      {c + "\\ProgID", {{"", "Gif89.Gif89.1"}}},
      {c + "\\VersionIndependentProgID", {{"", "Gif89.Gif89"}}},
      {c + "\\Programmable", {}},
      {c + "\\InprocServer32", {{"", module}, {"ThreadingModel", "Apartment"}}},
      {c + "\\Control", {}},
      {c + "\\Insertable", {}},
      {c + "\\ToolboxBitmap32", {{"", module + ",1"}}},
      {c + "\\MiscStatus", {{"", "0"}}},
      {c + "\\MiscStatus\\1", {{"", "131473"}}},
      {c + "\\TypeLib", {{"", "{F20FDCE1-A918-4081-A1A8-D54396A5E27A}"}}},
      {c + "\\Version", {{"", "1.0"}}},
      {lib, {{"", "Gif893 1.0"}}},
      {lib + "\\0", {}},
      {lib + "\\0\\win32", {{"", module}}},
      {lib + "\\FLAGS", {{"", "0"}}},
      {lib + "\\HELPDIR", {{"", std::filesystem::path(module).parent_path().string()}}},
      {itf, {{"", "IGif89a3"}}},
      {itf + "\\ProxyStubClsid", {{"", marshaller}}},
      {itf + "\\ProxyStubClsid32", {{"", marshaller}}},
      {itf + "\\TypeLib", {{"", "{F20FDCE1-A918-4081-A1A8-D54396A5E27A}"}, {"Version", "1.0"}}},
  };
}

// Every key below `key` with its values, as the store holds them.
void Collect(const sys::RegistryStore& reg, const std::string& key, Expected* out) {
  // Indexing creates the map entry even when the key has no values, which is how empty keys come
  // to be compared.
  auto& vals = (*out)[key];
  for (auto& [n, d] : reg.Values(key)) vals[n] = d;
  for (auto& sub : reg.SubKeys(key)) Collect(reg, key + "\\" + sub, out);
}
// The store's contents below HKEY_CLASSES_ROOT, without the shared parents.
Expected Contents(const sys::RegistryStore& reg) {
  Expected all;
  for (auto& sub : reg.SubKeys("HKEY_CLASSES_ROOT")) Collect(reg, "HKEY_CLASSES_ROOT\\" + sub, &all);
  // These exist only as steps on the way to the control's keys, so the expected map leaves them
  // out. One that holds a value of its own stays in and would fail the comparison. Testing count
  // first keeps the index from adding an absent key.
  for (const char* shared :
       {"HKEY_CLASSES_ROOT\\CLSID", "HKEY_CLASSES_ROOT\\TypeLib", "HKEY_CLASSES_ROOT\\Interface",
        "HKEY_CLASSES_ROOT\\TypeLib\\{F20FDCE1-A918-4081-A1A8-D54396A5E27A}"})
    if (all.count(shared) && all[shared].empty()) all.erase(shared);
  return all;
}

// Refuses the write numbered `fail_at` (1-based) and every one after it.
class FailingStore : public sys::RegistryStore {
 public:
  int fail_at = 0;
  int writes = 0;

 protected:
  // While fail_at is 0 the counter stands still, so writes made during a test's set-up do not
  // count. With fail_at 3, writes 1 and 2 pass and the third is refused.
  bool AllowWrite() override { return fail_at == 0 || ++writes < fail_at; }
};

}  // namespace

TEST(Registration, RoundTripWritesExactlyTheEntriesAndUnregisterLeavesNothing) {
  sys::RegistryStore reg;
  ASSERT_EQ(RegisterServer(reg, kModule), S_OK);
  EXPECT_EQ(Contents(reg), ExpectedEntries(kModule));
  EXPECT_EQ(UnregisterServer(reg), S_OK);
  // Looks at the store itself, not at Contents, because Contents would hide shared parents left
  // behind empty.
  EXPECT_TRUE(reg.SubKeys("HKEY_CLASSES_ROOT").empty());
  // Nothing registered: still S_OK.
  EXPECT_EQ(UnregisterServer(reg), S_OK);
}

TEST(Registration, UnregisterKeepsOtherClassesAndTheirParents) {
  sys::RegistryStore reg;
  reg.SetValue("HKEY_CLASSES_ROOT\\CLSID\\{00000000-1111-2222-3333-444444444444}", "", "other");
  // Another version under the same library identifier: it must keep that key, and TypeLib above
  // it, from being removed.
  reg.SetValue("HKEY_CLASSES_ROOT\\TypeLib\\{F20FDCE1-A918-4081-A1A8-D54396A5E27A}\\2.0", "",
               "a newer library");
  ASSERT_EQ(RegisterServer(reg, kModule), S_OK);
  ASSERT_EQ(UnregisterServer(reg), S_OK);
  EXPECT_EQ(reg.GetValue("HKEY_CLASSES_ROOT\\CLSID\\{00000000-1111-2222-3333-444444444444}", ""), "other");
  EXPECT_TRUE(reg.KeyExists("HKEY_CLASSES_ROOT\\TypeLib\\{F20FDCE1-A918-4081-A1A8-D54396A5E27A}\\2.0"));
  EXPECT_FALSE(reg.KeyExists(kClsidKey));
}

// A second registration replaces the class key whole: a stale subkey or
// value goes, the new module path is written; the program identifier keys
// are written over in place.
TEST(Registration, SecondRegistrationReplacesTheClassKeyWhole) {
  sys::RegistryStore reg;
  ASSERT_EQ(RegisterServer(reg, "/old/place/tavik.ocx"), S_OK);
  reg.SetValue(kClsidKey + "\\Stale", "", "left over");
  reg.SetValue(kClsidKey + "\\InprocServer32", "Extra", "x");
  // This key is not deleted by the second registration, so the edit disappears only because its
  // value is written again.
  reg.SetValue("HKEY_CLASSES_ROOT\\Gif89.Gif89", "", "edited");
  ASSERT_EQ(RegisterServer(reg, kModule), S_OK);
  EXPECT_EQ(Contents(reg), ExpectedEntries(kModule));
}

TEST(Registration, FailurePartWayPutsTheStoreBackAndReportsTheGroup) {
  // Every row is one write. The tables have 17 and 9 rows, so the cases below refuse writes 1, 8
  // and 17 in the class group, and 18 and 26 in the type library's.
  const size_t class_writes = ClassEntries().size();
  const size_t all_writes = class_writes + TypeLibEntries().size();
  struct Case {
    int fail_at;
    HRESULT hr;
  };
  const Case cases[] = {{1, SELFREG_E_CLASS},
                        {int(class_writes / 2), SELFREG_E_CLASS},
                        {int(class_writes), SELFREG_E_CLASS},
                        {int(class_writes + 1), SELFREG_E_TYPELIB},
                        {int(all_writes), SELFREG_E_TYPELIB}};
  for (const Case& c : cases) {
    for (bool registered_before : {false, true}) {
      // A new store for each round, so its write counter starts at 0.
      FailingStore reg;
      // An unrelated key, to show that putting the store back keeps what others wrote.
      reg.SetValue("HKEY_CLASSES_ROOT\\.other", "", "kept");
      if (registered_before) {
        ASSERT_EQ(RegisterServer(reg, "/old/tavik.ocx"), S_OK);
      }
      // With an earlier registration this holds the old module path, so the comparison below also
      // proves that the deleted class key came back.
      const Expected before = Contents(reg);
      // The class key's deletion is the first write when it exists.
      reg.fail_at = c.fail_at + (registered_before ? 1 : 0);
      EXPECT_EQ(RegisterServer(reg, kModule), c.hr) << c.fail_at;
      // Writes are still being refused at this point, so the restore has to work without asking
      // AllowWrite.
      EXPECT_EQ(Contents(reg), before) << c.fail_at << " " << registered_before;
    }
  }
  FailingStore reg;
  // The store is new and there is no class key to delete, so registration needs exactly 26 writes
  // and the limit of 27 is not reached.
  reg.fail_at = int(all_writes + 1);  // every write allowed
  EXPECT_EQ(RegisterServer(reg, kModule), S_OK);
  // The next write would be refused with SELFREG_E_CLASS, so E_INVALIDARG shows that the path is
  // checked before any write.
  EXPECT_EQ(RegisterServer(reg, ""), E_INVALIDARG);
}

// The plain entry points on the store file named by the setting.
TEST(Registration, EntryPointsUseTheStoreFileOfTheSetting) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char tmpl[] = "/tmp/tavik_reg_XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const std::string file = dir + "/registry";
  const char* saved = std::getenv("TAVIK_REGISTRY");
  // Copied because the setenv call may invalidate the pointer from getenv. After that, saved only
  // tells whether the variable was set.
  std::string keep = saved ? saved : "";
  ::setenv("TAVIK_REGISTRY", file.c_str(), 1);

  ASSERT_EQ(DllRegisterServer("/opt/tavik/lib/../lib/tavik.ocx"), S_OK);
  // A second store object reading the same file, so what is compared is what the entry point saved
  // to disk.
  sys::RegistryStore reg(file);
  ASSERT_TRUE(reg.Load());
  EXPECT_EQ(Contents(reg), ExpectedEntries(kModule));  // the path made plain
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  ASSERT_TRUE(reg.Load());
  // Either form will do: a store with nothing in it, or one that still has the root key with
  // nothing below.
  EXPECT_TRUE(reg.tree().empty() || reg.SubKeys("HKEY_CLASSES_ROOT").empty());

  // A store that cannot be read is not overwritten.
  std::ofstream(file, std::ios::trunc) << "not a registry\n";
  EXPECT_EQ(DllRegisterServer(kModule), SELFREG_E_CLASS);
  EXPECT_EQ(DllUnregisterServer(), SELFREG_E_CLASS);
  // The error codes alone would not show that the file was left alone, so its text is read back.
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "not a registry");

  // A variable that was not set is removed again, since setting it to an empty text would not be
  // the same.
  if (saved)
    ::setenv("TAVIK_REGISTRY", keep.c_str(), 1);
  else
    ::unsetenv("TAVIK_REGISTRY");
  std::filesystem::remove_all(dir);
}
