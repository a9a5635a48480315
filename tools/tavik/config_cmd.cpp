// tavik config: read a camera's configuration and show every named value;
// with --set NAME=VALUE (repeatable) change values by name and write the
// block back first.
#include <cstdio>
#include <string>
#include <string_view>

#include "camera_job.h"
#include "commands.h"
#include "config/named_values.h"
#include "config_check.h"
#include "json_writer.h"
#include "platform/com/variant.h"

namespace {

constexpr char kJob[] = "tavik config";
constexpr char kUsage[] =
    "usage: tavik config --host HOST [--user U] [--password P] [--json] [--show-passwords]\n"
    "                    [--set NAME=VALUE ...]\n"
    "Reads the camera's configuration block and prints every named value. Each --set\n"
    "changes one value (text or number, by the name) and the block is written back.\n"
    "Every value is checked first against its field (a number's range, a text's\n"
    "length in bytes, an address's form; MAC as 00:50:C2:01:02:03 or 0.80.194.1.2.3):\n"
    "one that does not fit is refused with the limits named and nothing is sent.\n"
    "Secret values print as ******** unless --show-passwords is given. The password\n"
    "may also come from $TAVIK_PASSWORD.\n"
    "Exit status: 0 done, 1 when the camera could not be read or written, 2 on a bad\n"
    "command line or a value that does not fit.\n";

struct Options {
  cli::CameraOptions cam;
  bool json = false;
  bool show_passwords = false;
};

bool IsSecret(std::string_view name) {
  return name.find("Password") != std::string_view::npos || name.starts_with("WlanWEPKey");
}

bool IsTriggerName(std::string_view name) { return name.starts_with("Trigger") && name != "TriggerIndex"; }

// Sets one checked value as the name wants it: a text or an integer.
HRESULT SetValue(CGif89a3& c, const std::string& name, const jobs::ConfigSetting& value) {
  com::Bstr n = cli::Wide(name);
  if (const auto* text = std::get_if<std::string>(&value))
    return c.SetConfigValue(n.get(), com::Variant::Str(com::Utf8ToUtf16(*text)).get());
  return c.SetConfigValue(n.get(), com::Variant::I4(int32_t(uint32_t(std::get<long long>(value)))).get());
}

struct Printer {
  bool json;
  bool first = true;
  void Begin() {
    if (json) std::fputs("{", stdout);
  }
  void End() { std::fputs(json ? "}\n" : "", stdout); }
  void Number(const std::string& key, long v) {
    if (json)
      std::printf("%s%s:%ld", first ? "" : ",", shell::JsonString(key).c_str(), v);
    else
      std::printf("%s=%ld\n", key.c_str(), v);
    first = false;
  }
  void Text(const std::string& key, const std::string& v) {
    if (json)
      std::printf("%s%s:%s", first ? "" : ",", shell::JsonString(key).c_str(), shell::JsonString(v).c_str());
    else
      std::printf("%s=%s\n", key.c_str(), v.c_str());
    first = false;
  }
};

void PrintAll(CGif89a3& c, const Options& o) {
  Printer p{o.json};
  p.Begin();
  // Trigger fields are shown for both records (TriggerIndex 0 and 1, and
  // both output-time entries); user records are the users job's business.
  auto show = [&](std::string_view name, const std::string& key) {
    com::Bstr n = cli::Wide(std::string(name));
    VARIANT v;
    VariantInit(&v);
    if (c.GetConfigValue(n.get(), &v) == S_OK && (v.vt == VT_I2 || v.vt == VT_I4)) {
      p.Number(key, v.vt == VT_I2 ? v.iVal : v.lVal);
      return;
    }
    BSTR b = nullptr;
    if (c.GetConfigValueBSTR(n.get(), &b) == S_OK && b) {
      std::string text = tools::Narrow(b);
      p.Text(key, IsSecret(name) && !o.show_passwords && !text.empty() ? "********" : text);
    }
  };
  auto names = config::NumberValueNames();
  auto texts = config::TextValueNames();
  names.insert(names.end(), texts.begin(), texts.end());
  for (std::string_view name : names) {
    if (name.starts_with("User")) continue;
    if (!IsTriggerName(name)) {
      show(name, std::string(name));
      continue;
    }
    for (int t = 0; t < 2; ++t) {
      c.SetConfigValue(cli::Wide("TriggerIndex").get(), com::Variant::I2(int16_t(t)).get());
      if (name == "TriggerOutputTime") {
        for (int e = 0; e < 2; ++e) {
          c.SetConfigValue(cli::Wide("TriggerOutputTimeIndex").get(), com::Variant::I2(int16_t(e)).get());
          show(name, std::string(name) + "[" + std::to_string(t) + "][" + std::to_string(e) + "]");
        }
      } else {
        show(name, std::string(name) + "[" + std::to_string(t) + "]");
      }
    }
  }
  p.End();
}

}  // namespace

int RunConfigCommand(int argc, char** argv) {
  Options o;
  std::vector<std::string> set_args;
  std::vector<cli::Option> opts{{"--json", nullptr, &o.json},
                                {"--show-passwords", nullptr, &o.show_passwords},
                                {"--set", nullptr, nullptr, &set_args}};
  o.cam.AddTo(&opts);
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!o.cam.Check(kJob, kUsage)) return cli::kUsage;
  // Every value is checked before the camera is asked anything.
  std::vector<std::pair<std::string, jobs::ConfigSetting>> sets;
  for (const std::string& kv : set_args) {
    size_t eq = kv.find('=');
    if (eq == std::string::npos || eq == 0)
      return cli::UsageError(kJob, "--set wants NAME=VALUE, got \"" + kv + "\"", kUsage);
    const std::string name = kv.substr(0, eq);
    jobs::ConfigCheck check = jobs::CheckConfigValue(name, kv.substr(eq + 1));
    if (!check.ok) {
      std::fprintf(stderr, "%s: %s; nothing was changed\n", kJob, check.why.c_str());
      return cli::kUsage;
    }
    sets.emplace_back(name, std::move(check.value));
  }
  CGif89a3 c;
  if (!jobs::OpenAndRead(c, o.cam, kJob)) return 1;
  if (!sets.empty()) {
    for (const auto& [name, value] : sets) {
      if (HRESULT hr = SetValue(c, name, value); hr != S_OK) {  // the checks above make this rare
        std::fprintf(stderr, "%s: the control refused %s (HRESULT 0x%08X); nothing was written\n", kJob,
                     name.c_str(), unsigned(hr));
        return cli::kFailed;
      }
    }
    if (!jobs::WriteBack(c, kJob)) return 1;
  }
  PrintAll(c, o);
  return 0;
}
