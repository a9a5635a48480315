// The topics the service publishes and listens to, under the prefix:
//   {prefix}/status                       "online" / "offline" (the last will)
//   {prefix}/{camera}/motion              "ON" / "OFF"       retained
//   {prefix}/{camera}/connected           "ON" / "OFF"       retained
//   {prefix}/{camera}/input1, input2      "ON" / "OFF"       retained
//   {prefix}/{camera}/output1, output2    "ON" / "OFF"       retained
//   {prefix}/{camera}/fps                 "12.5"             retained
//   {prefix}/{camera}/snapshot            the JPEG at motion start, retained
//   {prefix}/{camera}/output1/set, output2/set   "ON" / "OFF" (subscribed)
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace mqtt {

class Topics {
 public:
  explicit Topics(std::string prefix) : prefix_(std::move(prefix)) {}
  std::string Status() const { return prefix_ + "/status"; }
  std::string Of(std::string_view camera, std::string_view leaf) const {
    return prefix_ + "/" + std::string(camera) + "/" + std::string(leaf);
  }
  std::string OutputSet(std::string_view camera, int n) const {
    return Of(camera, "output" + std::to_string(n) + "/set");
  }
  // What every camera's command topics match.
  std::string SetFilter() const { return prefix_ + "/+/+/set"; }

  struct SetCommand {
    std::string camera;
    int output;  // 1 or 2
  };
  // The camera and output of a command topic; nothing for any other topic.
  std::optional<SetCommand> ParseSet(std::string_view topic) const;

 private:
  std::string prefix_;
};

// "ON" / "OFF" for a state, and back (also "on", "1", "true"; nothing for
// anything else).
inline const char* OnOff(bool on) { return on ? "ON" : "OFF"; }
std::optional<bool> ParseOnOff(std::string_view payload);

}  // namespace mqtt
