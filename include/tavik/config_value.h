// The camera's configuration as named values, with what each field takes,
// so a caller can check a value before anything is written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavik {

// A number or a text, as the field is typed.
using ConfigValue = std::variant<int64_t, std::string>;

enum class ConfigType {
  kNumber,   // an integer in [min, max]
  kText,     // at most max_length bytes
  kAddress,  // dotted IPv4 text "a.b.c.d"
  kMac,      // six decimal numbers 0-255 joined by dots
};

struct ConfigField {
  std::string_view name;  // as GetConfigValue takes it, e.g. "SysName"
  ConfigType type = ConfigType::kNumber;
  int64_t min = 0;        // kNumber
  int64_t max = 0;        // kNumber
  size_t max_length = 0;  // kText: bytes the camera keeps
  bool readable = false;  // GetConfigValue answers it
  bool writable = false;  // SetConfigValue takes it
  // Names of the record selector this field depends on ("UserIndex",
  // "TriggerIndex", "TriggerOutputTimeIndex"), or empty.
  std::string_view selector;
};

// Every named field, in the camera's order. Pure data: no Camera needed.
const std::vector<ConfigField>& ConfigFields();
std::optional<ConfigField> FindConfigField(std::string_view name);

}  // namespace tavik
