// What a camera says about itself: its device record, as a probe of the
// current camera or a search of the network finds it.
#pragma once
#include <cstdint>
#include <string>

namespace tavik {

// How the camera is reached, as the probe settles it.
enum class Mode {
  kUnknown,         // not settled yet (no Open, or nothing answered)
  kTcp,             // datagrams and the camera's own TCP protocol
  kHttp,            // the camera's web server
  kHttpOlderBlock,  // the web server, with the older configuration block
};

struct DeviceInfo {
  std::string name;   // server name
  std::string model;  // server model
  std::string location;
  std::string mac;  // six decimal numbers joined by dots: "0.80.194.1.2.3"
  std::string hardware_version;
  std::string rom_version;
  std::string firmware_version;  // "1.19a"
  std::string address;           // dotted IPv4 address
  std::string subnet_mask;
  std::string gateway;
  std::string protocol;  // sixteen '1'/'0' flags, most significant first
  int64_t up_time = 0;   // as the camera reports it
  int status = 0;        // server status as the camera reports it
};

}  // namespace tavik
