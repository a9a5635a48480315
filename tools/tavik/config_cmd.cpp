// tavik config: read a camera's configuration and show every named value;
// with --set NAME=VALUE (repeatable) change values by name and write the
// block back first.
#include <cstdio>
#include <string>
#include <string_view>

#include "camera_job.h"
#include "commands.h"
#include "config/named_values.h"
#include "json_writer.h"
#include "platform/com/variant.h"

namespace {

constexpr char kJob[] = "tavik config";
constexpr char kUsage[] =
    "usage: tavik config --host HOST [--user U] [--password P] [--json] [--show-passwords]\n"
    "                    [--set NAME=VALUE ...]\n"
    "Reads the camera's configuration block and prints every named value. Each --set\n"
    "changes one value (text or number, by the name) and the block is written back.\n"
    "Secret values print as ******** unless --show-passwords is given. The password\n"
    "may also come from $TAVIK_PASSWORD.\n";

struct Options {
  cli::CameraOptions cam;
  bool json = false;
  bool show_passwords = false;
};

bool IsSecret(std::string_view name) {
  return name.find("Password") != std::string_view::npos || name.starts_with("WlanWEPKey");
}

bool IsTriggerName(std::string_view name) { return name.starts_with("Trigger") && name != "TriggerIndex"; }

// Sets one value: as text first; a number name refuses a text with a type
// mismatch, and then the value is given as an integer.
HRESULT SetValue(CGif89a3& c, const std::string& name, const std::string& value) {
  com::Bstr n = cli::Wide(name);
  com::Variant text = com::Variant::Str(com::Utf8ToUtf16(value));
  HRESULT hr = c.SetConfigValue(n.get(), text.get());
  if (hr != DISP_E_TYPEMISMATCH) return hr;
  char* end = nullptr;
  long v = std::strtol(value.c_str(), &end, 0);
  if (value.empty() || *end) return DISP_E_TYPEMISMATCH;
  return c.SetConfigValue(n.get(), com::Variant::I4(int32_t(v)).get());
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
  std::vector<std::pair<std::string, std::string>> sets;
  for (const std::string& kv : set_args) {
    size_t eq = kv.find('=');
    if (eq == std::string::npos || eq == 0)
      return cli::UsageError(kJob, "--set wants NAME=VALUE, got \"" + kv + "\"", kUsage);
    sets.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
  }
  CGif89a3 c;
  if (!jobs::OpenAndRead(c, o.cam, kJob)) return 1;
  if (!sets.empty()) {
    for (const auto& [name, value] : sets) {
      HRESULT hr = SetValue(c, name, value);
      if (hr == E_INVALIDARG) {
        std::fprintf(stderr, "tavik config: unknown name or value out of range: %s\n", name.c_str());
        return 1;
      }
      if (hr == DISP_E_TYPEMISMATCH) {
        std::fprintf(stderr, "tavik config: %s wants a number\n", name.c_str());
        return 1;
      }
      if (hr == S_FALSE) {
        std::fprintf(stderr, "tavik config: %s: a part is above 255 or missing\n", name.c_str());
        return 1;
      }
    }
    if (!jobs::WriteBack(c, kJob)) return 1;
  }
  PrintAll(c, o);
  return 0;
}
