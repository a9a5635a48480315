/*
 * Turns incoming command topics and payloads into values and gives nothing for whatever does not
 * match exactly.
 */
#include "serve/mqtt/topics.h"

namespace mqtt {

std::optional<Topics::SetCommand> Topics::ParseSet(std::string_view topic) const {
  const std::string head = prefix_ + "/";
  if (topic.substr(0, head.size()) != head) return std::nullopt;
  topic.remove_prefix(head.size());
  const size_t slash = topic.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  std::string_view rest = topic.substr(slash + 1);
  // With the prefix "home/cams", "home/cams/door/output2/set" leaves "output2/set" here and gives
  // 2. An extra level stays in the rest and matches neither.
  int n = rest == "output1/set" ? 1 : rest == "output2/set" ? 2 : 0;
  if (!n) return std::nullopt;
  return SetCommand{std::string(topic.substr(0, slash)), n};
}

std::optional<bool> ParseOnOff(std::string_view p) {
  if (p == "ON" || p == "on" || p == "1" || p == "true") return true;
  if (p == "OFF" || p == "off" || p == "0" || p == "false") return false;
  return std::nullopt;
}

}  // namespace mqtt
