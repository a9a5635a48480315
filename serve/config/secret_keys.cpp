// A password from password_env, password_file or (warned about) password.
#include "serve/config/sections.h"

namespace serve {

std::string ReadSecret(TableReader& t, const std::string& owner) {
  auto from_env = t.String("password_env");
  auto from_file = t.String("password_file");
  auto inline_pw = t.String("password");
  // Counts keys that are present, even with an empty value. All three are read before any is used,
  // so each counts as known when the caller runs Finish.
  int given = int(bool(from_env)) + int(bool(from_file)) + int(bool(inline_pw));
  if (given > 1) t.Fail("", "give the password one way only (password_env, password_file or password)");
  const ConfigEnv& env = *t.context().env;
  if (from_env) {
    // A variable that is set but empty is accepted and gives an empty password; only an unset one
    // is refused.
    auto v = env.getenv(*from_env);
    if (!v) t.Fail("password_env", "the environment has no variable " + *from_env);
    return *v;
  }
  if (from_file) {
    std::string error;
    auto v = env.read_file(*from_file, &error);
    // Line ends are then stripped from the end only: "filepw\n" becomes "filepw", while spaces
    // stay part of the password.
    if (!v) t.Fail("password_file", "cannot read " + *from_file + ": " + error);
    while (!v->empty() && (v->back() == '\n' || v->back() == '\r')) v->pop_back();
    return *v;
  }
  if (inline_pw) {
    t.Warn("password", owner +
                           " has its password in the configuration file; "
                           "password_env or password_file keep it out of it");
    return *inline_pw;
  }
  // No password is no error here; callers see an empty string.
  return "";
}

}  // namespace serve
