// [server.storage]: where recordings go and how much they may take.
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "serve/config/sections.h"

namespace serve {
namespace {

// An integer of bytes, or a text such as "500 GB", "1.5TB", "800 MiB".
uint64_t ReadBytes(TableReader& t, std::string_view key) {
  // An absent key gives 0, the same result as an explicit 0.
  const toml::node* n = t.Node(key);
  if (!n) return 0;
  // value() may also convert a lossless decimal such as 5.0, so is_integer() sends those on to the
  // string check, which refuses them.
  if (auto i = n->value<int64_t>(); i && n->is_integer()) {
    if (*i < 0) t.Fail(key, "must not be negative");
    return uint64_t(*i);
  }
  const char* how = "must be a number of bytes or a size such as \"500 GB\" or \"2 TiB\"";
  if (!n->is_string()) t.Fail(key, how);
  const std::string& s = n->as_string()->get();
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // If no number was read, end still points at the start. The negated test also refuses NaN, for
  // which v >= 0 is false.
  if (end == s.c_str() || !(v >= 0)) t.Fail(key, how);
  std::string unit(end);
  while (!unit.empty() && unit.front() == ' ') unit.erase(0, 1);
  for (char& c : unit) c = char(std::toupper(static_cast<unsigned char>(c)));
  struct Unit {
    const char* name;
    double factor;
  } units[] = {
      {"", 1},      {"B", 1},      {"KB", 1e3},        {"MB", 1e6},           {"GB", 1e9},
      {"TB", 1e12}, {"KIB", 1024}, {"MIB", 1048576.0}, {"GIB", 1073741824.0}, {"TIB", 1099511627776.0}};
  for (const Unit& u : units)
    if (unit == u.name) {
      // "1.5 TB" leaves v = 1.5 and unit "TB", giving 1500000000000; "800 MiB" gives 838860800.
      const double bytes = v * u.factor;
      // The limit lies just under the int64 maximum of about 9.22e18, so llround cannot overflow.
      // An infinite value stops here too.
      if (bytes > 9.2e18) t.Fail(key, "is too large");
      return uint64_t(std::llround(bytes));
    }
  t.Fail(key, how);
}

}  // namespace

void ParseStorageSection(TableReader& server, ServerConfig& out) {
  const toml::table* table = SubTable(server, "storage");
  if (!table) return;
  TableReader s(*table, server.KeyPath("storage"), server.context());
  if (auto dir = s.String("dir")) {
    if (dir->empty()) s.Fail("dir", "must not be empty");
    out.storage.dir = *dir;
  }
  out.storage.max_bytes = ReadBytes(s, "max_bytes");
  s.Set("max_age_days", out.storage.max_age_days, 0, 36500);
  // The upper bound of 2^40 MB is about 2^60 bytes, which still fits in 64 bits.
  if (auto v = s.Integer("min_free_mb", 0, int64_t(1) << 40)) out.storage.min_free_mb = uint64_t(*v);
  s.Finish();
}

}  // namespace serve
