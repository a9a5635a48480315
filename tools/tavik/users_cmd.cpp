// tavik users: list, add and delete the accounts of a camera's user table.
// Edits are made on the configuration image and written back with SetConfig.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "camera_job.h"
#include "commands.h"
#include "json_writer.h"
#include "platform/com/codepage.h"
#include "tavik/camera.h"

namespace {

constexpr char kJob[] = "tavik users";
constexpr char kUsage[] =
    "usage: tavik users --host HOST [--user U] [--password P] [--json] [--show-passwords]\n"
    "                   [--strict] list | add NAME PASSWORD PRIVILEGE | delete INDEX\n"
    "Account passwords are shown only with --show-passwords. The camera keeps 12 bytes\n"
    "of a name and 8 of a password: add warns when it would cut one, and refuses with\n"
    "--strict. The camera password may also come from $TAVIK_PASSWORD.\n"
    "Exit status: 0 done, 1 when the camera could not be read or written or has no\n"
    "such account, 2 on a bad command line.\n";

struct Options {
  cli::CameraOptions cam;
  bool json = false;
  bool show_passwords = false;
};

bool ParseShort(const std::string& s, SHORT* out) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v < -32768 || v > 32767) return false;
  *out = SHORT(v);
  return true;
}

// The camera's user record keeps 12 bytes of a name and 8 of a password, in
// the control's code page. An empty name makes no account.
bool CheckAccount(const std::string& name, const std::string& password, bool strict) {
  if (name.empty()) {
    std::fprintf(stderr, "%s: an account needs a name\n", kJob);
    return false;
  }
  bool fits = true;
  auto check = [&](const char* what, const std::string& text, size_t width) {
    const size_t bytes = com::BstrToAnsi(cli::Wide(text).get()).size();
    if (bytes <= width) return;
    fits = false;
    std::fprintf(stderr, "%s: %s: the camera keeps %zu bytes of a %s, this one has %zu%s\n", kJob,
                 strict ? "refused" : "warning", width, what, bytes, strict ? "" : "; it is cut");
  };
  check("name", name, tavik::kMaxUserName);
  check("password", password, tavik::kMaxUserPassword);
  return fits || !strict;
}

int List(CGif89a3& c, const Options& o) {
  SHORT n = 0;
  c.GetUserCount(&n);
  if (o.json) std::fputs("[", stdout);
  for (SHORT i = 0; i < n; ++i) {
    BSTR name = nullptr, pw = nullptr;
    SHORT priv = 0;
    LONG r = 0;
    c.GetUser(i, &name, &pw, &priv, &r);
    if (r != -1) continue;
    std::string user = tools::Narrow(name), password = tools::Narrow(pw);
    if (o.json) {
      std::printf("%s{\"index\":%d,\"name\":%s,\"privilege\":%d", i ? "," : "", int(i),
                  shell::JsonString(user).c_str(), int(priv));
      if (o.show_passwords) std::printf(",\"password\":%s", shell::JsonString(password).c_str());
      std::fputs("}", stdout);
    } else {
      std::printf("%d\t%s\t%d", int(i), user.c_str(), int(priv));
      if (o.show_passwords) std::printf("\t%s", password.c_str());
      std::fputs("\n", stdout);
    }
  }
  if (o.json) std::fputs("]\n", stdout);
  return 0;
}

}  // namespace

int RunUsersCommand(int argc, char** argv) {
  Options o;
  std::vector<std::string> a;
  bool strict = false;
  std::vector<cli::Option> opts{{"--json", nullptr, &o.json},
                                {"--show-passwords", nullptr, &o.show_passwords},
                                {"--strict", nullptr, &strict}};
  o.cam.AddTo(&opts);
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage, &a); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!o.cam.Check(kJob, kUsage)) return cli::kUsage;
  SHORT index = 0, priv = 0;
  const bool list = a.size() == 1 && a[0] == "list";
  const bool add = a.size() == 4 && a[0] == "add" && ParseShort(a[3], &priv);
  const bool del = a.size() == 2 && a[0] == "delete" && ParseShort(a[1], &index);
  if (!list && !add && !del)
    return cli::UsageError(kJob, "say list, add NAME PASSWORD PRIVILEGE or delete INDEX", kUsage);
  if (add && !CheckAccount(a[1], a[2], strict)) return cli::kUsage;
  CGif89a3 c;
  if (!jobs::OpenAndRead(c, o.cam, kJob)) return 1;
  SHORT n = 0;
  c.GetUserCount(&n);
  if (list) return List(c, o);
  LONG r = 0;
  if (add) {
    c.AddUser(cli::Wide(a[1]).get(), cli::Wide(a[2]).get(), priv, &r);
    if (r != -1) {
      std::fputs("tavik users: the table is full (64 accounts)\n", stderr);
      return 1;
    }
  } else {
    c.DeleteUser(index, &r);
    if (r != -1) {
      std::fprintf(stderr, "tavik users: no account %d (the camera has %d)\n", int(index), int(n));
      return 1;
    }
  }
  if (!jobs::WriteBack(c, kJob)) return 1;
  return List(c, o);
}
