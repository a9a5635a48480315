// The config job's check of a NAME=VALUE before anything is written: the
// name must be settable and the value must fit its field (range of a number,
// length of a text, form of an address), or the job refuses it with the
// limits named. Nothing reaches the camera for a refused value.
#pragma once
#include <string>
#include <variant>

namespace jobs {

// What to hand to SetConfigValue for an accepted value: a text or a number
// (the MAC in the control's dotted form whichever way it was written).
using ConfigSetting = std::variant<std::string, long long>;

struct ConfigCheck {
  bool ok = false;
  std::string why;  // when refused: a sentence naming the field's limits
  ConfigSetting value;
};

// `text` is the value as typed (UTF-8).
ConfigCheck CheckConfigValue(const std::string& name, const std::string& text);

}  // namespace jobs
