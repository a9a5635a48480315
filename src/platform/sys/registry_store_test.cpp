#include "platform/sys/registry_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr const char* kKey = "HKEY_CLASSES_ROOT\\CLSID\\{ABC}";

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/tavik_registry_XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace

TEST(RegistryStore, KeysAndValuesCaseInsensitiveKeepingTheirCase) {
  sys::RegistryStore r;
  ASSERT_TRUE(r.SetValue(kKey, "", "Default"));
  ASSERT_TRUE(r.SetValue("hkey_classes_root\\clsid\\{abc}\\InprocServer32", "ThreadingModel", "Apartment"));
  EXPECT_EQ(r.GetValue("HKEY_CLASSES_ROOT\\clsid\\{Abc}", ""), "Default");
  EXPECT_EQ(r.GetValue(std::string(kKey) + "\\INPROCSERVER32", "threadingmodel"), "Apartment");
  EXPECT_EQ(r.SubKeys("HKEY_CLASSES_ROOT\\CLSID"), std::vector<std::string>{"{ABC}"});
  EXPECT_EQ(r.SubKeys(kKey), std::vector<std::string>{"InprocServer32"});
  EXPECT_FALSE(r.GetValue(kKey, "Other"));
  EXPECT_FALSE(r.GetValue("HKEY_CLASSES_ROOT\\Nothing", ""));
  // A key without values exists all the same.
  ASSERT_TRUE(r.CreateKey(std::string(kKey) + "\\Control"));
  EXPECT_TRUE(r.KeyExists(std::string(kKey) + "\\control"));
  EXPECT_TRUE(r.Values(std::string(kKey) + "\\Control").empty());
}

TEST(RegistryStore, RefusesBadPaths) {
  sys::RegistryStore r;
  const char* bad[] = {"",
                       "CLSID\\{ABC}",
                       "HKEY_NOWHERE\\x",
                       "HKEY_CLASSES_ROOT\\\\x",
                       "HKEY_CLASSES_ROOT\\x\\",
                       "HKEY_CLASSES_ROOT\\a\nb"};
  for (const char* k : bad) {
    EXPECT_FALSE(r.CreateKey(k)) << k;
    EXPECT_FALSE(r.SetValue(k, "", "v")) << k;
  }
  EXPECT_TRUE(r.tree().empty());
  EXPECT_FALSE(r.SetValue(kKey, "a\nb", "v"));
}

TEST(RegistryStore, DeleteTreeRemovesTheKeyWithEverythingBelow) {
  sys::RegistryStore r;
  r.SetValue(std::string(kKey) + "\\A\\B", "n", "v");
  r.SetValue("HKEY_CLASSES_ROOT\\CLSID\\{DEF}", "", "other");
  EXPECT_TRUE(r.DeleteTree("HKEY_CLASSES_ROOT\\clsid\\{abc}"));
  EXPECT_FALSE(r.KeyExists(kKey));
  EXPECT_FALSE(r.KeyExists(std::string(kKey) + "\\A\\B"));
  EXPECT_EQ(r.GetValue("HKEY_CLASSES_ROOT\\CLSID\\{DEF}", ""), "other");
  EXPECT_FALSE(r.DeleteTree(kKey));                 // already gone
  EXPECT_FALSE(r.DeleteTree("HKEY_CLASSES_ROOT"));  // a root stays
}

TEST(RegistryStore, SavesAndLoadsEveryTextExactly) {
  TempDir dir;
  const std::string path = dir.file("sub/registry");  // the folder is made
  {
    sys::RegistryStore r(path);
    r.SetValue(kKey, "", "C:\\path with \"quotes\"\\x.ocx,1");
    r.SetValue(kKey, "Lines", "a\nb\rc\\n");
    r.SetValue(kKey, "@", "at");
    r.SetValue(kKey, "Empty", "");
    r.CreateKey(std::string(kKey) + "\\Programmable");
    r.SetValue("HKEY_CURRENT_USER\\Software\\x]", "", "\xe9\x80");
    ASSERT_TRUE(r.Save());
  }
  sys::RegistryStore back(path);
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.GetValue(kKey, ""), "C:\\path with \"quotes\"\\x.ocx,1");
  EXPECT_EQ(back.GetValue(kKey, "Lines"), "a\nb\rc\\n");
  EXPECT_EQ(back.GetValue(kKey, "@"), "at");
  EXPECT_EQ(back.GetValue(kKey, "Empty"), "");
  EXPECT_TRUE(back.KeyExists(std::string(kKey) + "\\Programmable"));
  EXPECT_EQ(back.GetValue("HKEY_CURRENT_USER\\Software\\x]", ""), "\xe9\x80");
  EXPECT_EQ(back.Values(kKey).size(), 4u);
}

TEST(RegistryStore, MissingFileIsEmptyAndABadFileLeavesTheStoreAsItWas) {
  TempDir dir;
  sys::RegistryStore r(dir.file("registry"));
  EXPECT_TRUE(r.Load());
  EXPECT_TRUE(r.tree().empty());
  r.SetValue(kKey, "", "kept");
  const char* bad[] = {
      "@=\"no key yet\"\n",
      "[HKEY_CLASSES_ROOT\\A\n",
      "[NOROOT\\A]\n",
      "[HKEY_CLASSES_ROOT\\A]\n\"n\"=\"unterminated\n",
      "[HKEY_CLASSES_ROOT\\A]\n\"n\"\"v\"\n",
      "[HKEY_CLASSES_ROOT\\A]\n@=\"v\" trailing\n",
      "[HKEY_CLASSES_ROOT\\A]\n@=\"bad \\q escape\"\n",
  };
  for (const char* text : bad) {
    std::ofstream(dir.file("registry"), std::ios::trunc) << text;
    EXPECT_FALSE(r.Load()) << text;
    EXPECT_EQ(r.GetValue(kKey, ""), "kept") << text;
  }
}

TEST(RegistryStore, DefaultPathFollowsTheSetting) {
  const char* saved = std::getenv("TAVIK_REGISTRY");
  std::string keep = saved ? saved : "";
  ::setenv("TAVIK_REGISTRY", "/tmp/x/registry", 1);
  EXPECT_EQ(sys::RegistryStore::DefaultPath(), "/tmp/x/registry");
  ::setenv("TAVIK_REGISTRY", "", 1);
  EXPECT_NE(sys::RegistryStore::DefaultPath().find("tavik/registry"), std::string::npos);
  if (saved)
    ::setenv("TAVIK_REGISTRY", keep.c_str(), 1);
  else
    ::unsetenv("TAVIK_REGISTRY");
}
