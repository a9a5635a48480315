// What each named configuration value takes, from the block's layout and the
// named-value tables, so a caller can check a value before it is written.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "codec/config_layout.h"
#include "config/named_values.h"
#include "tavik/config_value.h"

namespace tavik {
namespace {

// Names written (or read) under another field's name.
struct Alias {
  std::string_view name, field;
};
// No field on the right is itself an alias on the left, so one replacement reaches the real name.
// An entry added here must keep to that.
constexpr Alias kAliases[] = {
    {"SysPPPoELANPortMacFlag", "SysLANPortMacFlag"},
    {"SysLANDPortMac", "SysLANPortMac"},
    {"ImageVideoStandard", "ImageLightFreq"},
    {"ImageVideoSource", "ImageLightFreq"},
    {"WlanWEPKeyHEX", "WlanWEPKey"},
};
// Names that are not fields: the record selectors, and the two bits.
struct Fixed {
  std::string_view name;
  int64_t min, max;
};
// Both ends are inclusive. The selectors count from 0, hence the count minus 1 as the largest
// index.
constexpr Fixed kFixedRanges[] = {
    {"UserIndex", 0, int64_t(config::kUserCount) - 1},
    {"TriggerIndex", 0, int64_t(config::kTriggerCount) - 1},
    {"TriggerOutputTimeIndex", 0, int64_t(config::kTriggerOutputTimeCount) - 1},
    {"ImageVideoStandard", 0, 1},
    {"ImageVideoSource", 0, 1},
};

// Resolves an alias first, then searches the block, user and trigger tables in that order; the
// first match wins. Returns nullptr for a name that none of them has.
const config::Field* LayoutField(std::string_view name) {
  for (const Alias& a : kAliases)
    if (a.name == name) name = a.field;
  auto find = [name](std::span<const config::Field> table) -> const config::Field* {
    for (const config::Field& f : table)
      if (!f.name.empty() && f.name == name) return &f;
    return nullptr;
  };
  if (const config::Field* f = find(config::kBlockFields)) return f;
  if (const config::Field* f = find(config::kUserFields)) return f;
  return find(config::kTriggerFields);
}

ConfigField Describe(std::string_view name, bool readable) {
  ConfigField out;
  out.name = name;
  out.readable = readable;
  out.writable = config::SetValueKind(name).has_value();
  // Must come before the layout lookup: ImageVideoStandard is also an alias of ImageLightFreq, and
  // would otherwise get that field's full range instead of 0 to 1.
  for (const Fixed& f : kFixedRanges)
    if (f.name == name) {
      out.min = f.min;
      out.max = f.max;
      return out;
    }
  const config::Field* field = LayoutField(name);
  // A name without a layout field keeps the default type and limits; only its name and its
  // readable and writable flags are filled in.
  if (!field) return out;
  switch (field->scope) {
    case config::Scope::kUser:
      out.selector = "UserIndex";
      break;
    case config::Scope::kTrigger:
      // TriggerOutputTime has an index of its own, apart from the one that selects the trigger.
      out.selector = name == "TriggerOutputTime" ? "TriggerOutputTimeIndex" : "TriggerIndex";
      break;
    case config::Scope::kBlock:
      break;
  }
  switch (field->type) {
    case config::FieldType::kU16:
      // The camera keeps 16 bits; they read back signed.
      out.min = std::numeric_limits<int16_t>::min();
      // The range joins the signed and unsigned readings, -32768 to 65535: -1 and 65535 are the
      // same 16 bits.
      out.max = std::numeric_limits<uint16_t>::max();
      break;
    case config::FieldType::kU32:
      out.min = std::numeric_limits<int32_t>::min();
      out.max = std::numeric_limits<uint32_t>::max();
      break;
    case config::FieldType::kIPv4:
      out.type = ConfigType::kAddress;
      break;
    case config::FieldType::kMac:
      out.type = ConfigType::kMac;
      break;
    case config::FieldType::kText:
    case config::FieldType::kBytes:
      out.type = ConfigType::kText;
      // Two hexadecimal digits a byte for the key's hexadecimal form.
      out.max_length = name == "WlanWEPKeyHEX" ? 2 * size_t(field->width) : field->width;
      break;
    default:
      break;
  }
  return out;
}

std::vector<ConfigField> MakeFields() {
  std::vector<ConfigField> out;
  auto add = [&](std::string_view name, bool readable) {
    auto same = [&](const ConfigField& f) { return f.name == name; };
    // The first entry for a name wins, so a name from the number or text lists stays readable even
    // if the aliases, added later as not readable, repeat it.
    if (std::find_if(out.begin(), out.end(), same) == out.end()) out.push_back(Describe(name, readable));
  };
  for (std::string_view n : config::NumberValueNames()) add(n, true);
  for (std::string_view n : config::TextValueNames()) add(n, true);
  for (const Alias& a : kAliases) add(a.name, false);
  add("TriggerOutputTimeIndex", false);
  return out;
}

}  // namespace

const std::vector<ConfigField>& ConfigFields() {
  // Built on the first call, once even if threads race for it, and then kept unchanged, so the
  // returned reference stays valid.
  static const std::vector<ConfigField> fields = MakeFields();
  return fields;
}

std::optional<ConfigField> FindConfigField(std::string_view name) {
  for (const ConfigField& f : ConfigFields())
    if (f.name == name) return f;
  return std::nullopt;
}

}  // namespace tavik
