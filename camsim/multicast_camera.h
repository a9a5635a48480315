// camsim::MulticastCamera: the camera's side of the multicast protocol on
// group 224.0.0.1, UDP port 13579. Requests carry the asker's 10-byte UUID
// (MAC and IPv4 address) at bytes 1-10; every answer echoes it and goes to
// the group, port 13579.
//
//   1 search          -> 7, UUID, MAC (11-16), IPv4 (17-20), mask and
//                        gateway as dotted texts (24, 40; 16 bytes each),
//                        byte 56 = 2, byte 57 = 1, byte 58 = protocol kind,
//                        name length at 68 (32-bit LE), the name at 72
//   3 password check  -> 4, UUID, byte 28 = 1 when the credential text
//                        (name, 55 AA, password; length at 24) names a user
//   5 set address     -> 6, UUID; the state takes the address text (length
//                        at 56, text at 60) and the mask and gateway texts
// Password check and set address are only answered when bytes 11-16 carry
// the camera's MAC.
//
// Start() opens the socket in the calling thread's network namespace (the
// group joined on the interface of Options::interface_address, which is also
// the answers' source), so a test can start it inside a namespace.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "camsim/camera_state.h"

namespace camsim {

class MulticastCamera {
 public:
  struct Faults {
    bool silent = false;
    int delay_ms = 0;
    bool wrong_uuid = false;             // echo another UUID
    std::optional<uint8_t> byte56;       // replace the "2" of a search answer
    std::optional<uint8_t> answer_type = std::nullopt;  // replace byte 0 of every answer
    std::optional<int32_t> name_length = std::nullopt;  // the length field, whatever the name
    size_t cut_to = 0;                   // shorten every answer to this many bytes
  };
  struct Options {
    std::string interface_address = "0.0.0.0";  // 0.0.0.0: the default interface
    uint8_t protocol_kind = 1;
    std::string name;  // empty: the name the CameraState holds
  };

  explicit MulticastCamera(CameraState& state) : MulticastCamera(state, Options{}) {}
  MulticastCamera(CameraState& state, Options options);
  ~MulticastCamera();
  MulticastCamera(const MulticastCamera&) = delete;
  MulticastCamera& operator=(const MulticastCamera&) = delete;

  bool Start();
  void Stop();
  void SetFaults(const Faults& f);
  // Every datagram received on the group, requests and others.
  std::vector<std::vector<uint8_t>> Received() const;
  size_t ReceivedCount(uint8_t type) const;

 private:
  void Run();
  std::optional<std::vector<uint8_t>> Reply(const std::vector<uint8_t>& req);

  CameraState& state_;
  const Options options_;
  int rx_ = -1, tx_ = -1, stop_fd_ = -1;
  std::thread thread_;
  mutable std::mutex mu_;
  Faults faults_;
  std::vector<std::vector<uint8_t>> received_;
};

}  // namespace camsim
