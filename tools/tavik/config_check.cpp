/*
 * Decides whether a typed value may be set on a named configuration field and converts it to the
 * form the setter takes. CheckConfigValue looks the name up, refuses unknown or unwritable fields,
 * and passes the rest to CheckNumber or CheckText by type. A refusal carries the sentence to show
 * the user; no state is kept between calls.
 */
#include "config_check.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "address_text.h"
#include "bstr_text.h"
#include "platform/com/codepage.h"
#include "tavik/config_value.h"

namespace jobs {
namespace {

ConfigCheck Refuse(std::string why) { return {false, std::move(why), {}}; }

ConfigCheck CheckNumber(const tavik::ConfigField& f, const std::string& name, const std::string& text) {
  const std::string limits = "numbers from " + std::to_string(f.min) + " to " + std::to_string(f.max);
  char* end = nullptr;
  errno = 0;
  // Base 0 lets the prefix choose the base: \"0x10\" is 16 and \"010\" is 8, not ten.
  const long long v = std::strtoll(text.c_str(), &end, 0);
  // strtoll skips leading blanks by itself, so they are refused separately; a nonzero *end catches
  // trailing text, as in \"12x\".
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || *end)
    return Refuse(name + " takes " + limits + ", not \"" + text + "\"");
  // On overflow strtoll returns the nearest limit of long long, which could pass a wide field's
  // range, so errno is tested as well. It was cleared above because strtoll does not reset it.
  if (errno == ERANGE || v < f.min || v > f.max)
    return Refuse(name + " takes " + limits + "; " + text + " does not fit");
  return {true, "", v};
}

ConfigCheck CheckText(const tavik::ConfigField& f, const std::string& name, const std::string& text) {
  switch (f.type) {
    case tavik::ConfigType::kMac: {
      auto mac = tools::ParseMac(text);
      if (!mac)
        return Refuse(name + " takes a MAC address (00:50:C2:01:02:03 or 0.80.194.1.2.3), not \"" + text +
                      "\"");
      // Both spellings end in one form: 00:50:C2:01:02:03 is handed on as 0.80.194.1.2.3.
      return {true, "", tools::DottedMac(*mac)};
    }
    case tavik::ConfigType::kAddress:
      // An empty address is accepted and passed on as an empty text.
      if (!text.empty() && !tools::IsIpv4(text))
        return Refuse(name + " takes an IPv4 address (four numbers 0-255), not \"" + text + "\"");
      return {true, "", text};
    default:
      break;
  }
  // This field is picked by name because its type does not tell it from ordinary text. An odd
  // count such as \"A1B\" is refused, while an empty text passes as zero pairs.
  if (name == "WlanWEPKeyHEX") {
    bool hex = text.size() % 2 == 0 && text.size() <= f.max_length;
    for (char c : text) hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex)
      return Refuse(name + " takes pairs of hexadecimal digits, at most " + std::to_string(f.max_length) +
                    ", not \"" + text + "\"");
    return {true, "", text};
  }
  // Texts are kept in the control's 8-bit code page: count those bytes.
  const size_t bytes = com::BstrToAnsi(tools::Wide(text).get()).size();
  if (bytes > f.max_length)
    return Refuse(name + " holds at most " + std::to_string(f.max_length) + " bytes; the value has " +
                  std::to_string(bytes));
  return {true, "", text};
}

}  // namespace

ConfigCheck CheckConfigValue(const std::string& name, const std::string& text) {
  const auto field = tavik::FindConfigField(name);
  // Names that can be read but not set are refused here too; two of them get a hint to the name
  // that is writable.
  if (!field || !field->writable) {
    if (name == "SysLANPortMac") return Refuse("SysLANPortMac is set under the name SysLANDPortMac");
    if (name == "SysLANPortMacFlag")
      return Refuse("SysLANPortMacFlag is set under the name SysPPPoELANPortMacFlag");
    return Refuse("no configuration value is named " + name + " ('tavik config' lists them)");
  }
  return field->type == tavik::ConfigType::kNumber ? CheckNumber(*field, name, text)
                                                   : CheckText(*field, name, text);
}

}  // namespace jobs
