/*
 * Reads one TOML table key by key and turns each mistake into a ConfigError. The typed getters go
 * through Take, which records the key in known_ before looking it up, so absent optional keys
 * count as known too. Finish compares the table with known_ and therefore has to run after the
 * last read. Fail throws and ends the parse, while Warn only adds a line to the context's list.
 */
#include "serve/config/table_reader.h"

#include "serve/config/config_error.h"

namespace serve {

std::string TypeName(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string:
      return "a string";
    case toml::node_type::integer:
      return "an integer";
    case toml::node_type::floating_point:
      return "a decimal number";
    case toml::node_type::boolean:
      return "a boolean";
    case toml::node_type::table:
      return "a table";
    case toml::node_type::array:
      return "an array";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
      return "a date or time";
    default:
      return "nothing";
  }
}

int LineOf(const toml::node& node) { return int(node.source().begin.line); }

// The table and the context are held by reference, so both must outlive the reader.
TableReader::TableReader(const toml::table& table, std::string path, const SectionContext& ctx)
    : table_(table), path_(std::move(path)), line_(serve::LineOf(table)), ctx_(ctx) {}

// The top-level table has an empty path, so its keys get no leading dot: "server" there,
// "server.storage" one level down.
std::string TableReader::KeyPath(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

// Prefers the line of the key itself, then that of its value if the key's position is unknown. An
// absent key gets the line of the table.
int TableReader::LineOf(std::string_view key) const {
  auto it = table_.find(key);
  if (it == table_.end()) return line_;
  int line = int(it->first.source().begin.line);
  return line > 0 ? line : serve::LineOf(it->second);
}

const toml::node* TableReader::Take(std::string_view key) {
  known_.insert(std::string(key));
  return table_.get(key);
}

const toml::node* TableReader::Node(std::string_view key) { return Take(key); }

std::optional<std::string> TableReader::String(std::string_view key) {
  const toml::node* n = Take(key);
  if (!n) return std::nullopt;
  if (!n->is_string()) Fail(key, "must be a string, not " + TypeName(*n));
  return n->as_string()->get();
}

std::optional<bool> TableReader::Boolean(std::string_view key) {
  const toml::node* n = Take(key);
  if (!n) return std::nullopt;
  if (!n->is_boolean()) Fail(key, "must be true or false, not " + TypeName(*n));
  return n->as_boolean()->get();
}

std::optional<int64_t> TableReader::Integer(std::string_view key, int64_t min, int64_t max) {
  const toml::node* n = Take(key);
  if (!n) return std::nullopt;
  if (!n->is_integer()) Fail(key, "must be an integer, not " + TypeName(*n));
  // The type was checked above, so as_integer() cannot be null here.
  int64_t v = n->as_integer()->get();
  if (v < min || v > max)
    Fail(key, "must be from " + std::to_string(min) + " to " + std::to_string(max) + " (is " +
                  std::to_string(v) + ")");
  return v;
}

const toml::array* TableReader::ArrayOfTables(std::string_view key) {
  const toml::node* n = Take(key);
  if (!n) return nullptr;
  const toml::array* a = n->as_array();
  // as_array() is null for other types. An empty array is refused as well, since
  // is_array_of_tables() is false for it.
  if (!a || !a->is_array_of_tables())
    Fail(key, "must be tables ([[" + KeyPath(key) + "]]), not " + TypeName(*n));
  return a;
}

void TableReader::Fail(std::string_view key, const std::string& text) const {
  // An empty key blames the table as a whole, with its own line and path.
  throw ConfigError(ctx_.file, key.empty() ? line_ : LineOf(key), key.empty() ? path_ : KeyPath(key), text);
}

void TableReader::Warn(std::string_view key, const std::string& text) const {
  // The ConfigError is built only for its formatted text and is not thrown.
  ctx_.warnings->push_back(ConfigError(ctx_.file, LineOf(key), KeyPath(key), text).what());
}

void TableReader::Finish() const {
  // The table is kept in key order: name the unknown key that comes first in the file.
  const toml::key* first = nullptr;
  for (auto&& [k, v] : table_) {
    if (known_.count(k.str())) continue;
    if (!first || LineOf(k.str()) < LineOf(first->str())) first = &k;
  }
  if (!first) return;
  std::string takes;
  // known_ is a sorted set, so the message lists the accepted keys alphabetically and without
  // duplicates.
  for (const std::string& k : known_) takes += (takes.empty() ? "" : ", ") + k;
  Fail(first->str(),
       "unknown key (" + (path_.empty() ? std::string("the file") : path_) + " takes " + takes + ")");
}

}  // namespace serve
