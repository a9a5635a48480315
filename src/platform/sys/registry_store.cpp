/*
 * Keeps a tree of keys in memory and converts it to and from a text file. Split checks and cuts up
 * a key path, and FindKey walks the tree with the parts; the public methods that take a key build
 * on these two. Writers check the path first, then ask AllowWrite, then touch the tree. Load feeds
 * the file's lines through the same CreateKey and SetValue, so a loaded file obeys the same rules,
 * and Save uses Quote and Write to produce what Load and Unquote read.
 */
#include "platform/sys/registry_store.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace sys {
namespace {

constexpr std::string_view kRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool HasControl(std::string_view s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// The parts of a key path; empty when the path is not a valid one.
std::vector<std::string_view> Split(std::string_view key) {
  // The parts are views into key, so they are valid only as long as its text is. A leading,
  // doubled or trailing backslash gives an empty part and makes the whole path invalid.
  std::vector<std::string_view> parts;
  if (key.empty() || HasControl(key)) return {};
  size_t start = 0;
  for (;;) {
    size_t bs = key.find('\\', start);
    std::string_view part = key.substr(start, bs == std::string_view::npos ? bs : bs - start);
    if (part.empty()) return {};
    parts.push_back(part);
    if (bs == std::string_view::npos) break;
    start = bs + 1;
  }
  bool root_ok = false;
  for (auto r : kRoots) root_ok = root_ok || (!NoCaseLess()(parts[0], r) && !NoCaseLess()(r, parts[0]));
  if (!root_ok) return {};
  return parts;
}

// Escapes line ends as well as quotes and backslashes, because Load reads by line and a raw
// newline would split the item.
std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

// Reads a quoted text at s[*pos]; advances past it.
bool Unquote(std::string_view s, size_t* pos, std::string* out) {
  // *pos moves only on success. A missing closing quote, a lone final backslash or an unknown
  // escape fails, possibly with *out partly filled.
  size_t i = *pos;
  if (i >= s.size() || s[i] != '"') return false;
  out->clear();
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      *pos = i + 1;
      return true;
    }
    if (c == '\\') {
      if (++i >= s.size()) return false;
      switch (s[i]) {
        case '\\':
          *out += '\\';
          break;
        case '"':
          *out += '"';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        default:
          return false;
      }
    } else {
      *out += c;
    }
  }
  return false;
}

// Values come before subkeys because Load gives each value to the last header it read. A key with
// no values still gets its header, so it survives a reload.
void Write(std::ostream& os, const std::string& path, const RegistryStore::Key& k) {
  os << '[' << path << "]\n";
  // The default value is a bare @, while a value really named @ is written in quotes, so the two
  // stay distinct.
  for (const auto& [name, data] : k.values)
    os << (name.empty() ? std::string("@") : Quote(name)) << '=' << Quote(data) << '\n';
  for (const auto& [name, sub] : k.subkeys) Write(os, path + '\\' + name, sub);
}

}  // namespace

bool NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  // When the common length matches, the shorter name sorts first: "Run" comes before "RunOnce",
  // while "RUN" and "run" are equal.
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = Lower(a[i]), y = Lower(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {}

std::string RegistryStore::DefaultPath() {
  if (const char* p = std::getenv("TAVIK_REGISTRY"); p && *p) return p;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/tavik/registry";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/tavik/registry";
}

// Walks one map level per part and ends at the last part's key. Without create it stops at the
// first missing part; with it, missing keys are added along the way in the spelling given.
RegistryStore::Key* RegistryStore::FindKey(std::string_view key, bool create) {
  auto parts = Split(key);
  if (parts.empty()) return nullptr;
  Tree* level = &roots_;
  Key* k = nullptr;
  for (auto part : parts) {
    auto it = level->find(part);
    if (it == level->end()) {
      if (!create) return nullptr;
      it = level->emplace(std::string(part), Key{}).first;
    }
    k = &it->second;
    level = &k->subkeys;
  }
  return k;
}

const RegistryStore::Key* RegistryStore::FindKey(std::string_view key) const {
  return const_cast<RegistryStore*>(this)->FindKey(key, false);
}

bool RegistryStore::CreateKey(std::string_view key) {
  if (Split(key).empty() || !AllowWrite()) return false;
  return FindKey(key, true) != nullptr;
}

bool RegistryStore::SetValue(std::string_view key, std::string_view name, std::string_view data) {
  // AllowWrite is asked last, so a call with a bad path or name never uses up an answer.
  if (Split(key).empty() || HasControl(name) || !AllowWrite()) return false;
  Key* k = FindKey(key, true);
  if (!k) return false;
  k->values.insert_or_assign(std::string(name), std::string(data));
  return true;
}

bool RegistryStore::DeleteTree(std::string_view key) {
  auto parts = Split(key);
  if (parts.size() < 2 || !KeyExists(key) || !AllowWrite()) return false;
  // For HKEY_CURRENT_USER\A\B this looks up HKEY_CURRENT_USER\A and erases B from it; the size
  // check above guarantees that a backslash is found.
  size_t cut = key.rfind('\\');
  Key* parent = FindKey(key.substr(0, cut), false);
  if (!parent) return false;
  auto it = parent->subkeys.find(parts.back());
  if (it == parent->subkeys.end()) return false;
  parent->subkeys.erase(it);
  return true;
}

bool RegistryStore::KeyExists(std::string_view key) const { return FindKey(key) != nullptr; }

std::optional<std::string> RegistryStore::GetValue(std::string_view key, std::string_view name) const {
  const Key* k = FindKey(key);
  if (!k) return std::nullopt;
  auto it = k->values.find(name);
  if (it == k->values.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> RegistryStore::SubKeys(std::string_view key) const {
  std::vector<std::string> out;
  if (const Key* k = FindKey(key))
    for (const auto& kv : k->subkeys) out.push_back(kv.first);
  return out;
}

std::vector<std::pair<std::string, std::string>> RegistryStore::Values(std::string_view key) const {
  std::vector<std::pair<std::string, std::string>> out;
  if (const Key* k = FindKey(key))
    for (const auto& kv : k->values) out.push_back(kv);
  return out;
}

bool RegistryStore::Load() {
  if (path_.empty()) return true;
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    std::error_code ec;
    // Only a file known to be missing counts as empty; if the check itself fails, Load fails too
    // and the contents stay.
    if (!std::filesystem::exists(path_, ec) && !ec) {
      roots_.clear();
      return true;
    }
    return false;
  }
  // A plain RegistryStore accepts every write, so a derived class's AllowWrite cannot refuse a
  // load.
  RegistryStore fresh;  // parse into a scratch store; keep ours on error
  std::string line;
  std::string current;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']') return false;
      current = line.substr(1, line.size() - 2);
      if (!fresh.CreateKey(current)) return false;
      continue;
    }
    if (current.empty()) return false;
    std::string name, data;
    size_t pos = 0;
    if (line.front() == '@') {
      pos = 1;
    } else if (!Unquote(line, &pos, &name) || name.empty()) {
      return false;
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    ++pos;
    if (!Unquote(line, &pos, &data) || pos != line.size()) return false;
    if (!fresh.SetValue(current, name, data)) return false;
  }
  // getline also stops on a read error, which must not pass for the end of the file.
  if (in.bad()) return false;
  roots_ = std::move(fresh.roots_);
  return true;
}

bool RegistryStore::Save() const {
  if (path_.empty()) return true;
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(path_);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // The temporary file sits in the target's folder, so the rename normally stays on one file
  // system; the process id keeps two processes from sharing it.
  std::string tmp = path_ + ".tmp." + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const auto& [name, k] : roots_) Write(out, name, k);
    // Buffered output may fail only when flushed, so the stream is checked after this and before
    // the old file is replaced.
    out.flush();
    if (!out) {
      out.close();
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace sys
