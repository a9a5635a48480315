// tavik config: read a camera's configuration and show every named value;
// with --set NAME=VALUE (repeatable) change values by name and write the
// block back first. Every value is checked before anything is sent.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "camera_options.h"
#include "commands.h"
#include "config_check.h"
#include "deadline.h"
#include "json_writer.h"

namespace {

constexpr char kJob[] = "tavik config";
// The default of 15 seconds quoted here is the initial value of CameraOptions::timeout_s; change
// both together.
constexpr char kUsage[] =
    "usage: tavik config --host HOST [--user U] [--password P] [--json] [--show-passwords]\n"
    "                    [--set NAME=VALUE ...] [--timeout S] [--verbose | --quiet]\n"
    "Reads the camera's configuration block and prints every named value. Each --set\n"
    "changes one value (text or number, by the name) and the block is written back.\n"
    "Every value is checked first against its field (a number's range, a text's\n"
    "length in bytes, an address's form; MAC as 00:50:C2:01:02:03 or 0.80.194.1.2.3):\n"
    "one that does not fit is refused with the limits named and nothing is sent.\n"
    "Secret values print as ******** unless --show-passwords is given. The password\n"
    "may also come from $TAVIK_PASSWORD.\n"
    "--timeout S gives up after S seconds when the camera does not answer\n"
    "(default 15).\n"
    "Exit status: 0 done, 1 when the camera could not be read or written (the cause\n"
    "is printed first), 2 on a bad command line or a value that does not fit.\n";

struct Options {
  cli::CameraOptions cam;
  bool json = false;
  bool show_passwords = false;
};

// Goes by the field's name alone, so a new secret field whose name has neither \"Password\" in it
// nor the prefix \"WlanWEPKey\" would print in clear until it is added here.
bool IsSecret(std::string_view name) {
  return name.find("Password") != std::string_view::npos || name.starts_with("WlanWEPKey");
}

// Writes values to standard output as NAME=VALUE lines or as one JSON object. The constructor
// opens the object and the destructor closes it, so the output is complete JSON once the Printer
// has gone out of scope, and nothing else may print to stdout meanwhile.
class Printer {
 public:
  explicit Printer(bool json) : json_(json) {
    if (json_) std::fputs("{", stdout);
  }
  ~Printer() { std::fputs(json_ ? "}\n" : "", stdout); }
  void Value(const std::string& key, const tavik::ConfigValue& v, bool secret) {
    if (const int64_t* n = std::get_if<int64_t>(&v)) {
      if (json_)
        std::printf("%s%s:%lld", first_ ? "" : ",", shell::JsonString(key).c_str(), (long long)*n);
      else
        std::printf("%s=%lld\n", key.c_str(), (long long)*n);
    } else {
      const std::string& text = std::get<std::string>(v);
      // An empty secret is shown as empty, which tells the user that none is set. The mask has a
      // fixed length, so it does not give away the length of the value.
      const std::string shown = secret && !text.empty() ? "********" : text;
      if (json_)
        std::printf("%s%s:%s", first_ ? "" : ",", shell::JsonString(key).c_str(),
                    shell::JsonString(shown).c_str());
      else
        std::printf("%s=%s\n", key.c_str(), shown.c_str());
    }
    // In JSON a comma goes before each value except the first, so no trailing comma is left
    // whatever the last value turns out to be.
    first_ = false;
  }

 private:
  bool json_;
  bool first_ = true;
};

// Every readable value; the trigger fields for both records (and both
// output-time entries). User records are the users job's business.
void PrintAll(tavik::Camera& c, const Options& o) {
  Printer p(o.json);
  // Reads by the field's own name but prints under `key`, which may carry indexes. A value that
  // cannot be read is left out of the listing without a message.
  auto show = [&](const tavik::ConfigField& f, const std::string& key) {
    if (auto v = c.GetConfigValue(f.name); v.ok()) p.Value(key, *v, IsSecret(f.name) && !o.show_passwords);
  };
  for (const tavik::ConfigField& f : tavik::ConfigFields()) {
    // Leaves out UserIndex itself and the fields it selects, as well as fields that cannot be
    // read.
    if (!f.readable || f.selector == "UserIndex" || f.name == "UserIndex") continue;
    const std::string name(f.name);
    if (f.selector.empty()) {
      show(f, name);
      continue;
    }
    for (int t = 0; t < 2; ++t) {
      // The selector decides which record the next read returns, so it must be set before `show`.
      // These changes come after any WriteConfig in RunConfigCommand, so this run does not send
      // them to the camera.
      c.SetConfigValue("TriggerIndex", int64_t(t));
      if (f.selector == "TriggerOutputTimeIndex") {
        for (int e = 0; e < 2; ++e) {
          c.SetConfigValue("TriggerOutputTimeIndex", int64_t(e));
          // A field with two selectors is printed four times, under the keys NAME[0][0],
          // NAME[0][1], NAME[1][0] and NAME[1][1].
          show(f, name + "[" + std::to_string(t) + "][" + std::to_string(e) + "]");
        }
      } else {
        show(f, name + "[" + std::to_string(t) + "]");
      }
    }
  }
}

}  // namespace

// Runs in a fixed order: parse, check the values, open, read the block, apply the changes, write
// the block, print. A refusal or failure at one step returns before the next, so a bad value costs
// no contact with the camera.
int RunConfigCommand(int argc, char** argv) {
  Options o;
  std::vector<std::string> set_args;
  // The entries point at `o` and `set_args`, which ParseArgs fills in; --set collects its repeated
  // values in command-line order.
  std::vector<cli::Option> opts{{"--json", nullptr, &o.json},
                                {"--show-passwords", nullptr, &o.show_passwords},
                                {"--set", nullptr, nullptr, &set_args}};
  o.cam.AddTo(&opts);
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!o.cam.Check(kJob, kUsage)) return cli::kUsage;
  // Every value is checked before the camera is asked anything.
  std::vector<std::pair<std::string, tavik::ConfigValue>> sets;
  for (const std::string& kv : set_args) {
    size_t eq = kv.find('=');
    // The first '=' splits the pair, so the value may contain more of them: \"A=b=c\" sets A to
    // \"b=c\". An empty value is let through to the field check, an empty name is not.
    if (eq == std::string::npos || eq == 0)
      return cli::UsageError(kJob, "--set wants NAME=VALUE, got \"" + kv + "\"", kUsage);
    const std::string name = kv.substr(0, eq);
    jobs::ConfigCheck check = jobs::CheckConfigValue(name, kv.substr(eq + 1));
    if (!check.ok) {
      std::fprintf(stderr, "%s: %s; nothing was changed\n", kJob, check.why.c_str());
      return cli::kUsage;
    }
    // The check yields long long while the library's ConfigValue holds int64_t, which may be a
    // different type, so the number is converted explicitly. The std::get cannot throw here, as a
    // ConfigSetting that is not a text holds a number.
    if (const auto* text = std::get_if<std::string>(&check.value))
      sets.emplace_back(name, *text);
    else
      sets.emplace_back(name, int64_t(std::get<long long>(check.value)));
  }

  // Created before the camera is opened so that the limit spans opening, reading, writing and
  // printing together, not each step separately.
  jobs::Deadline deadline(kJob, *o.cam.host, std::chrono::seconds(o.cam.timeout_s));
  tavik::Camera c;
  if (!cli::Open(c, o.cam, kJob)) return cli::kFailed;
  // The block is written back whole, so it must be read first: the changes are laid over the
  // camera's current values, and fields not named in --set keep theirs.
  if (tavik::Status s = c.ReadConfig(); !s.ok()) return cli::Failed(kJob, s);
  if (!sets.empty()) {
    // Changes are applied in command-line order, so a name given twice is set twice. WriteConfig
    // has not run yet, so a failure here leaves the camera as it was.
    for (const auto& [name, value] : sets)
      if (tavik::Status s = c.SetConfigValue(name, value); !s.ok()) {
        std::fprintf(stderr, "%s: %s; nothing was written\n", kJob, s.message().c_str());
        return cli::kFailed;
      }
    if (tavik::Status s = c.WriteConfig(); !s.ok()) return cli::Failed(kJob, s);
  }
  // Prints from the block after the changes, so the listing after a --set shows the new values;
  // there is no second ReadConfig in between.
  PrintAll(c, o);
  return cli::kOk;
}
