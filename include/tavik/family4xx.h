// What a camera of the 4XX series tells about itself: its device
// information over the series' frame protocol, its ports and its location
// from its web pages (Camera::ProbeFamily4xx).
#pragma once
#include <optional>
#include <string>

namespace tavik {

inline constexpr int kDefaultFramePort = 5100;  // the series' frame protocol

struct Family4xxInfo {
  std::string name;      // server name
  std::string mac;       // six decimal numbers joined by dots: "0.80.194.1.2.3"
  std::string address;   // dotted IPv4 address
  std::string protocol;  // sixteen '1'/'0' flags, most significant first
  int pan_tilt = 0;      // the camera's flags as it gives them (1: supported)
  int wireless = 0;
  int control_port = 0, stream_port = 0, frame_port = 0;  // from its port page
  std::optional<std::string> location;                    // from its location page, when it gives one
};

}  // namespace tavik
