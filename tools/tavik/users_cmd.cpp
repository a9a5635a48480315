// tavik users: list, add and delete the accounts of a camera's user table.
// Edits are made on the configuration block and written back to the camera.
#include <cstdio>
#include <string>
#include <vector>

#include "camera_options.h"
#include "code_page_text.h"
#include "commands.h"
#include "deadline.h"
#include "json_writer.h"

namespace {

// Lists a camera's accounts, or adds or deletes one and then lists the table. Arguments are
// checked and a new account is fitted to the camera's field widths before connecting. Every
// command then reads the configuration; an edit changes it through the camera object and must be
// followed by WriteConfig to be sent. All three commands finish in List, so an edit shows the
// resulting table.
constexpr char kJob[] = "tavik users";
constexpr char kUsage[] =
    "usage: tavik users --host HOST [--user U] [--password P] [--json] [--show-passwords]\n"
    "                   [--strict] [--timeout S] [--verbose | --quiet]\n"
    "                   list | add NAME PASSWORD PRIVILEGE | delete INDEX\n"
    "Account passwords are shown only with --show-passwords. The camera keeps 12 bytes\n"
    "of a name and 8 of a password: add warns when it would cut one, and refuses with\n"
    "--strict. The camera password may also come from $TAVIK_PASSWORD.\n"
    "--timeout S gives up after S seconds when the camera does not answer\n"
    "(default 15).\n"
    "Exit status: 0 done, 1 when the camera could not be read or written or has no\n"
    "such account (the cause is printed first), 2 on a bad command line.\n";

// What List consults for its output format, bundled with the connection options; strict stays a
// local of RunUsersCommand because only Fit needs it.
struct Options {
  cli::CameraOptions cam;
  bool json = false;
  bool show_passwords = false;
};

// What the camera's record keeps of a name or password: the text, cut to
// `width` bytes of the control's code page when --strict is not given.
// Refuses an empty name. False after the message.
bool Fit(const char* what, std::string* text, size_t width, bool strict) {
  // Measured in code page bytes, which can differ from the string's own size. With width 12, a
  // 15-byte name is cut with a warning and accepted; under strict it is left as it was and false
  // is returned.
  const size_t bytes = jobs::CodePageBytes(*text);
  if (bytes <= width) return true;
  std::fprintf(stderr, "%s: %s: the camera keeps %zu bytes of a %s, this one has %zu%s\n", kJob,
               strict ? "refused" : "warning", width, what, bytes, strict ? "" : "; it is cut");
  if (strict) return false;
  *text = jobs::CutToCodePageBytes(*text, width);
  return true;
}

int List(tavik::Camera& c, const Options& o) {
  tavik::Result<std::vector<tavik::User>> users = c.Users();
  // Checked before the opening bracket, so a failed read leaves no half-written JSON on stdout.
  if (!users.ok()) return cli::Failed(kJob, users.status());
  if (o.json) std::fputs("[", stdout);
  for (size_t i = 0; i < users->size(); ++i) {
    const tavik::User& u = (*users)[i];
    if (o.json) {
      // The comma goes before each entry but the first, which leaves none trailing. JsonString's
      // result is placed without quotes in the format, so it has to bring its own.
      std::printf("%s{\"index\":%zu,\"name\":%s,\"privilege\":%d", i ? "," : "", i,
                  shell::JsonString(u.name).c_str(), u.privilege);
      if (o.show_passwords) std::printf(",\"password\":%s", shell::JsonString(u.password).c_str());
      std::fputs("}", stdout);
    } else {
      std::printf("%zu\t%s\t%d", i, u.name.c_str(), u.privilege);
      if (o.show_passwords) std::printf("\t%s", u.password.c_str());
      std::fputs("\n", stdout);
    }
  }
  if (o.json) std::fputs("]\n", stdout);
  return cli::kOk;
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
  long index = 0, priv = 0;
  const bool list = a.size() == 1 && a[0] == "list";
  // The number is parsed as part of the match, so a privilege of 40000 fails the range and ends in
  // the same usage error as an unknown command.
  const bool add = a.size() == 4 && a[0] == "add" && cli::ParseLong(a[3], -32768, 32767, &priv);
  const bool del = a.size() == 2 && a[0] == "delete" && cli::ParseLong(a[1], 0, 32767, &index);
  if (!list && !add && !del)
    return cli::UsageError(kJob, "say list, add NAME PASSWORD PRIVILEGE or delete INDEX", kUsage);
  tavik::User user{add ? a[1] : "", add ? a[2] : "", int(priv)};
  if (add) {
    // Fit lets empty text through, as 0 bytes is within the width, so a missing name is caught
    // here. An empty password is accepted.
    if (user.name.empty()) {
      std::fprintf(stderr, "%s: an account needs a name\n", kJob);
      return cli::kUsage;
    }
    // Both calls run before either result is tested, so one run reports a long name and a long
    // password together.
    const bool name_fits = Fit("name", &user.name, tavik::kMaxUserName, strict);
    const bool password_fits = Fit("password", &user.password, tavik::kMaxUserPassword, strict);
    if (!name_fits || !password_fits) return cli::kUsage;
  }

  jobs::Deadline deadline(kJob, *o.cam.host, std::chrono::seconds(o.cam.timeout_s));
  tavik::Camera c;
  if (!cli::Open(c, o.cam, kJob)) return cli::kFailed;
  if (tavik::Status s = c.ReadConfig(); !s.ok()) return cli::Failed(kJob, s);
  if (list) return List(c, o);
  // A failed edit returns before WriteConfig, so nothing is written to the camera in that case.
  if (tavik::Status s = add ? c.AddUser(user) : c.DeleteUser(int(index)); !s.ok())
    return cli::Failed(kJob, s);
  if (tavik::Status s = c.WriteConfig(); !s.ok()) return cli::Failed(kJob, s);
  return List(c, o);
}
