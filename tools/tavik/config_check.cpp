#include "config_check.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <span>

#include "address_text.h"
#include "bstr_text.h"
#include "config/config_layout.h"
#include "config/named_values.h"
#include "platform/com/codepage.h"

namespace jobs {
namespace {

const config::Field* FindField(const std::string& name) {
  using Table = std::span<const config::Field>;
  for (Table table : {Table(config::kBlockFields), Table(config::kUserFields), Table(config::kTriggerFields)})
    for (const config::Field& f : table)
      if (!f.name.empty() && f.name == name) return &f;
  return nullptr;
}

// The field a settable name writes, where it differs from the name.
std::string FieldName(const std::string& name) {
  if (name == "SysPPPoELANPortMacFlag") return "SysLANPortMacFlag";
  if (name == "SysLANDPortMac") return "SysLANPortMac";
  return name;
}

ConfigCheck Refuse(std::string why) { return {false, std::move(why), {}}; }

struct Range {
  long long lo, hi;
  const char* what;
};

Range NumberRange(const std::string& name) {
  if (name == "UserIndex") return {0, 63, "a user record number"};
  if (name == "TriggerIndex" || name == "TriggerOutputTimeIndex") return {0, 1, "a record number"};
  if (name == "ImageVideoStandard" || name == "ImageVideoSource") return {0, 1, "one bit"};
  const config::Field* f = FindField(FieldName(name));
  if (f && f->type == config::FieldType::kU32) return {-2147483648LL, 4294967295LL, "a 32-bit number"};
  return {-32768, 65535, "a 16-bit number"};
}

ConfigCheck CheckNumber(const std::string& name, const std::string& text) {
  const Range r = NumberRange(name);
  const std::string limits = std::to_string(r.lo) + " to " + std::to_string(r.hi);
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || *end)
    return Refuse(name + " wants a number (" + r.what + ", " + limits + "), got \"" + text + "\"");
  if (errno == ERANGE || v < r.lo || v > r.hi)
    return Refuse(name + " holds " + r.what + " (" + limits + "); " + text + " does not fit");
  return {true, "", v};
}

ConfigCheck CheckText(const std::string& name, const std::string& text) {
  if (name == "SysLANDPortMac") {
    auto mac = tools::ParseMac(text);
    if (!mac)
      return Refuse(name + " wants a MAC address (00:50:C2:01:02:03 or 0.80.194.1.2.3), got \"" + text +
                    "\"");
    return {true, "", tools::DottedMac(*mac)};
  }
  if (name == "WlanWEPKeyHEX") {
    bool hex = text.size() % 2 == 0;
    for (char c : text) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex || text.size() > 2 * config::kWepKeyWidth)
      return Refuse(name + " wants pairs of hexadecimal digits, at most 28 (14 key bytes), got \"" + text +
                    "\"");
    return {true, "", text};
  }
  const config::Field* f = FindField(FieldName(name));
  if (f && f->type == config::FieldType::kIPv4) {
    if (!text.empty() && !tools::IsIpv4(text))
      return Refuse(name + " wants an IPv4 address (four numbers 0-255), got \"" + text + "\"");
    return {true, "", text};
  }
  // Texts are stored in the control's 8-bit code page: count those bytes.
  const size_t width = name == "WlanWEPKey" ? config::kWepKeyWidth : f ? f->width : 0;
  const size_t bytes = com::BstrToAnsi(tools::Wide(text).get()).size();
  if (bytes > width)
    return Refuse(name + " holds at most " + std::to_string(width) + " bytes; the value has " +
                  std::to_string(bytes));
  return {true, "", text};
}

}  // namespace

ConfigCheck CheckConfigValue(const std::string& name, const std::string& text) {
  const auto kind = config::SetValueKind(name);
  if (!kind) {
    if (name == "SysLANPortMac") return Refuse("SysLANPortMac is set under the name SysLANDPortMac");
    if (name == "SysLANPortMacFlag")
      return Refuse("SysLANPortMacFlag is set under the name SysPPPoELANPortMacFlag");
    return Refuse("no configuration value is named " + name + " ('tavik config' lists them)");
  }
  return *kind == config::ValueKind::kNumber ? CheckNumber(name, text) : CheckText(name, text);
}

}  // namespace jobs
