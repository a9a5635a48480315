// Named configuration values: single fields of the configuration image read
// and written by their layout name, as the members GetConfigValue,
// GetConfigValueBSTR and SetConfigValue expose them. Names compare exactly
// (whole text, case-sensitive). Only the image changes; nothing here talks to
// the camera. The control converts BSTR/VARIANT; this code sees 8-bit texts
// and integers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/config_state.h"

namespace config {

// A number value as GetConfigValue hands it out: `wide` selects VT_I4 (all
// 32 bits of DeviceType, the unsigned 16-bit SysIPAssignment), otherwise
// VT_I2 (the signed 16-bit field or selector).
struct NumberValue {
  int32_t value;
  bool wide;
};

// One of the 35 number names; nullopt for any other name, or while the
// selector the name uses is out of its range.
std::optional<NumberValue> GetNumberValue(const session::ConfigImage& image, std::string_view name);

// One of the 29 text names (texts, addresses, the MAC, the WEP key). For
// SysIPAddress ":<port>" follows when remote_port is not 8481.
std::optional<std::string> GetTextValue(const session::ConfigImage& image, std::string_view name,
                                        int32_t remote_port);

// What SetConfigValue wants for a name: a text or an integer. nullopt: not
// one of the 67 names.
enum class ValueKind { kText, kNumber };
std::optional<ValueKind> SetValueKind(std::string_view name);

enum class SetOutcome {
  kDone,
  kUnknownName,  // not a settable name (or the wrong kind of value for it)
  kBadMacPart,   // SysLANDPortMac: a part above 255 or fewer than six parts; earlier bytes written
  kOutOfRange,   // a selector outside its range, or a record name while its selector is: nothing changed
};

// Writes a text name (absent texts are passed as empty).
SetOutcome SetTextValue(session::ConfigImage& image, std::string_view name, std::string_view text);
// Writes a number name: its low 16 bits, all 32 for DeviceType; selectors
// take only values inside their ranges (user 0-63, trigger 0-1, output time
// 0-1).
SetOutcome SetNumberValue(session::ConfigImage& image, std::string_view name, int64_t value);

// The names GetNumberValue and GetTextValue accept, in their list order (for
// tools that show a whole configuration).
std::vector<std::string_view> NumberValueNames();
std::vector<std::string_view> TextValueNames();

}  // namespace config
