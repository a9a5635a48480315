#include "serve/members/secrets.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/com/bstr.h"

namespace serve {
namespace {

struct SecretOutput {
  const char* member;
  const char* param;  // the output parameter holding the secret
};

// The members whose answers carry a secret, whatever their arguments.
constexpr SecretOutput kSecretOutputs[] = {
    {"Password", "pVal"},        // the camera password
    {"SendMailPWD", "pVal"},     // the mail password
    {"DeviceSerialNo", "pVal"},  // the cached Base64 credential
    {"GetUser", "psPassword"},   // a camera user's password
};

// The 4XX command whose data is the camera's user ID and password pair: an
// answer to it through GetQ4xxValue would be that pair. (Its check, 45,
// answers only whether a pair matches; no other command of the series is
// known to carry a secret.)
constexpr int32_t k4xxIdPasswordCommand = 46;

std::string Text(const VARIANT& v) {
  if (v.vt != VT_BSTR || !v.bstrVal) return "";
  return com::Utf16ToUtf8(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal)));
}

std::optional<int32_t> Number(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2:
      return v.iVal;
    case VT_I4:
      return v.lVal;
    default:
      return std::nullopt;
  }
}

void Mask(com::Variant& v) {
  VARIANT& raw = v.get();
  if (raw.vt == VT_BSTR && (!raw.bstrVal || SysStringLen(raw.bstrVal) == 0)) return;
  if (raw.vt == VT_EMPTY) return;
  v = com::Variant::Str(com::Utf8ToUtf16(kMasked));
}

}  // namespace

bool IsSecretConfigName(std::string_view name) {
  static constexpr const char* kNames[] = {"SysAdminPassword", "SysPPPoEPassword", "UserPassword",
                                           "WlanWEPKey",       "WlanWEPKeyHEX",    "DdnsPassword"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

void MaskSecrets(const control::Member& m, control::InvokeResult& r) {
  if (m.kind == control::Kind::kPut) return;
  for (size_t k = 0; k < m.params.size() && k < r.params.size(); ++k) {
    const control::Param& p = m.params[k];
    if (p.dir & control::kIn) continue;
    for (const SecretOutput& s : kSecretOutputs)
      if (!std::strcmp(m.name, s.member) && !std::strcmp(p.name, s.param)) Mask(r.params[k]);
  }
  // A 4XX command's answer by its number, the first argument.
  if (!std::strcmp(m.name, "GetQ4xxValue") && r.params.size() >= 2 &&
      Number(r.params[0].get()) == k4xxIdPasswordCommand)
    Mask(r.params[1]);
  // The configuration block's values by name: the name is the first argument.
  bool by_name = !std::strcmp(m.name, "GetConfigValueBSTR") || !std::strcmp(m.name, "GetConfigValue");
  if (by_name && !r.params.empty() && IsSecretConfigName(Text(r.params[0].get())))
    for (size_t k = 1; k < r.params.size(); ++k) Mask(r.params[k]);
}

}  // namespace serve
