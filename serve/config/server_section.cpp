// [server]: where to listen, the limits, and the web users ([[server.user]]).
#include <set>

#include "serve/config/host_port.h"
#include "serve/config/sections.h"

namespace serve {
namespace {

void ParseUsers(TableReader& server, ServerConfig& out) {
  const toml::array* users = server.ArrayOfTables("user");
  if (!users) return;
  std::set<std::string> names;
  for (size_t i = 0; i < users->size(); ++i) {
    // The path is made of the parent's, so the second user's name is reported as
    // "server.user[2].name".
    TableReader u(*users->at(i).as_table(), server.KeyPath("user") + "[" + std::to_string(i + 1) + "]",
                  server.context());
    WebUser user;
    auto name = u.String("name");
    if (!name) u.Fail("", "a user needs a name");
    // size() counts bytes, so a name with non-ASCII letters in UTF-8 reaches the limit with fewer
    // than 64 letters.
    if (name->empty() || name->size() > 64) u.Fail("name", "must be 1 to 64 characters");
    // The cast lets UTF-8 names through: where char is signed, their bytes from 0x80 up are
    // negative and would pass for control characters.
    for (char c : *name)
      if (c == ':' || static_cast<unsigned char>(c) < 0x20)
        u.Fail("name", "must not hold ':' or control characters");
    // insert reports false in `second` when the name is already in the set, so the later of two
    // equal names is the one refused.
    if (!names.insert(*name).second) u.Fail("name", "user '" + *name + "' is already defined");
    user.name = *name;
    auto hash = u.String("password_hash");
    if (!hash)
      u.Fail("",
             "user '" + user.name + "' needs a password_hash (make one with: tavik serve --hash-password)");
    // Only the prefix is tested. It catches a plain password put here by mistake; a damaged hash
    // behind the right prefix is not noticed.
    if (hash->rfind("$argon2id$", 0) != 0)
      u.Fail("password_hash", "must be an argon2id hash (make one with: tavik serve --hash-password)");
    user.password_hash = *hash;
    u.Finish();
    out.users.push_back(std::move(user));
  }
}

}  // namespace

const toml::table* SubTable(TableReader& parent, std::string_view key) {
  // Asking for the node also marks the key as taken, so the parent's Finish does not refuse it.
  const toml::node* n = parent.Node(key);
  if (!n) return nullptr;
  if (!n->is_table())
    parent.Fail(key, "must be a table ([" + parent.KeyPath(key) + "]), not " + TypeName(*n));
  return n->as_table();
}

void ParseServerSection(TableReader& root, Config& config) {
  const toml::table* table = SubTable(root, "server");
  ServerConfig& out = config.server;
  // The defaults stay, but users live below [server], so ParseConfig then refuses the file for
  // having none.
  if (!table) return;
  TableReader s(*table, "server", root.context());
  if (auto listen = s.String("listen")) {
    std::string why;
    auto hp = ParseHostPort(*listen, &why, true);
    if (!hp) s.Fail("listen", why + " (expected \"HOST:PORT\", e.g. \"127.0.0.1:8480\")");
    if (!hp->has_port) s.Fail("listen", "needs a port (\"HOST:PORT\"; 0 picks a free one)");
    out.listen = *listen;
  }
  s.Set("threads", out.threads, 1, 64);
  s.Set("max_connections", out.max_connections, 8, 65536);
  if (auto v = s.Integer("viewer_timeout", 1, 3600)) out.viewer_timeout = std::chrono::seconds(*v);
  // At most 24 * 366 = 8784 hours, the length of a leap year.
  if (auto v = s.Integer("session_hours", 1, 24 * 366)) out.session_lifetime = std::chrono::hours(*v);
  if (auto dir = s.String("data_dir")) {
    if (dir->empty()) s.Fail("data_dir", "must not be empty");
    out.data_dir = *dir;
  }
  s.Set("jpeg_quality", out.jpeg_quality, 1, 100);
  // Users and storage are keys of this same table, so both must be read through `s` before its
  // Finish.
  ParseUsers(s, out);
  ParseStorageSection(s, out);
  s.Finish();
}

}  // namespace serve
