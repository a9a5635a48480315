// Strict reading of one TOML table: every key a section reads is marked as
// known, values are type- and range-checked, and Finish() refuses whatever
// key nobody read. Every error names the file, the line and the key's full
// path ("camera[2].rotate").
#pragma once
#include <toml++/toml.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "serve/config/config.h"

namespace serve {

// What every section parser gets besides its table.
struct SectionContext {
  std::string file;
  const ConfigEnv* env;
  std::vector<std::string>* warnings;
};

class TableReader {
 public:
  // `path` is the table's own key path ("server", "camera[1]"); `line` where it starts.
  TableReader(const toml::table& table, std::string path, const SectionContext& ctx);

  std::optional<std::string> String(std::string_view key);
  std::optional<bool> Boolean(std::string_view key);
  std::optional<int64_t> Integer(std::string_view key, int64_t min, int64_t max);
  // An array whose every element is a table ([[key]] in the file); null when absent.
  const toml::array* ArrayOfTables(std::string_view key);
  // Any value: the section checks it itself (e.g. a string or a boolean).
  const toml::node* Node(std::string_view key);

  // Stores the value when the key is present.
  void Set(std::string_view key, std::string& field) {
    if (auto v = String(key)) field = *v;
  }
  void Set(std::string_view key, bool& field) {
    if (auto v = Boolean(key)) field = *v;
  }
  void Set(std::string_view key, int& field, int min, int max) {
    if (auto v = Integer(key, min, max)) field = int(*v);
  }

  [[noreturn]] void Fail(std::string_view key, const std::string& text) const;
  void Warn(std::string_view key, const std::string& text) const;
  // Refuses the first key that no call above asked for.
  void Finish() const;

  const std::string& path() const { return path_; }
  int line() const { return line_; }
  int LineOf(std::string_view key) const;
  std::string KeyPath(std::string_view key) const;
  const SectionContext& context() const { return ctx_; }

 private:
  const toml::node* Take(std::string_view key);

  const toml::table& table_;
  std::string path_;
  int line_;
  const SectionContext& ctx_;
  std::set<std::string, std::less<>> known_;
};

// "a string", "an integer", ... for messages.
std::string TypeName(const toml::node& node);
// The line a node starts on (0 when unknown).
int LineOf(const toml::node& node);

}  // namespace serve
