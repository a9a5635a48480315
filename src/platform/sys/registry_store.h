// A small file-backed registry: keys in a tree under the usual roots
// ("HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"), each key
// with a default value (name "") and named string values. Key paths are
// written with backslashes, root first ("HKEY_CLASSES_ROOT\CLSID\{...}").
// Key and value names compare without regard to ASCII case and keep the case
// they were created with, as the system's registry does.
//
// The store lives in memory; Load reads the file, Save replaces it whole
// (written beside it, then renamed, so a reader never sees half a file).
// Changes made between the two can be undone with Snapshot/Restore.
//
// File format, one item a line, UTF-8 or 8-bit text as given:
//   [HKEY_CLASSES_ROOT\Some\Key]
//   @="default value"
//   "Name"="named value"
// In quoted texts \\, \", \n and \r stand for themselves' characters.
//
// Not thread-safe; registration runs on one thread.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sys {

// ASCII case-insensitive order of key and value names.
struct NoCaseLess {
  bool operator()(std::string_view a, std::string_view b) const;
  using is_transparent = void;
};

class RegistryStore {
 public:
  struct Key {
    std::map<std::string, std::string, NoCaseLess> values;  // "" = default value
    std::map<std::string, Key, NoCaseLess> subkeys;
  };
  using Tree = std::map<std::string, Key, NoCaseLess>;  // the roots

  // An empty store bound to `path` ("" binds to no file: Load and Save do
  // nothing and succeed).
  explicit RegistryStore(std::string path = {});
  virtual ~RegistryStore() = default;

  // The setting: $TAVIK_REGISTRY when set and non-empty, else
  // $XDG_DATA_HOME/tavik/registry, else $HOME/.local/share/tavik/registry.
  static std::string DefaultPath();

  const std::string& path() const { return path_; }
  // Replaces the store's contents with the file's. A missing file is an
  // empty store. False (the store unchanged) when the file cannot be read or
  // is not in the format above.
  bool Load();
  // Writes the whole store to the file, making its folder when missing.
  bool Save() const;

  // Creates the key and every missing parent. False for a path that does not
  // start with a known root, has an empty part, or holds control characters,
  // and when a write is refused (AllowWrite).
  bool CreateKey(std::string_view key);
  // Sets a value (name "" = the default value), creating the key.
  bool SetValue(std::string_view key, std::string_view name, std::string_view data);
  // Removes the key with everything below it. False when it does not exist,
  // is a root, or the write is refused.
  bool DeleteTree(std::string_view key);

  bool KeyExists(std::string_view key) const;
  std::optional<std::string> GetValue(std::string_view key, std::string_view name) const;
  // Names of the key's direct subkeys / its values (default value as ""), in
  // case-insensitive order; empty when the key does not exist.
  std::vector<std::string> SubKeys(std::string_view key) const;
  std::vector<std::pair<std::string, std::string>> Values(std::string_view key) const;

  // The whole contents, to undo changes made since.
  const Tree& tree() const { return roots_; }
  void Restore(Tree t) { roots_ = std::move(t); }

 protected:
  // Asked before every change; false refuses it. Tests override it to fail a
  // registration part way.
  virtual bool AllowWrite() { return true; }

 private:
  Key* FindKey(std::string_view key, bool create);
  const Key* FindKey(std::string_view key) const;

  std::string path_;
  Tree roots_;
};

}  // namespace sys
