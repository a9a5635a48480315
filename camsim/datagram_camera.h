// camsim::DatagramCamera: the camera's side of the camera datagram protocol
// on UDP port 62976 (18-byte header: FD FD, sequence BE, command BE, MAC,
// IPv4, bytes 16-17; answers repeat the sequence and carry the camera's MAC).
//
// Built in:
//   1  search          -> 244 bytes: header (status 02 00 = answer type 2,
//                         the camera's MAC and address) + the 226-byte
//                         device record from CameraState
//   3  set address     -> status 0; the state takes the new address, mask
//                         and gateway (bytes 12-15, 18-21, 22-25), so later
//                         search answers carry them
//   18 authentication  -> status 0 when the camera wants no credentials,
//                         else status 256 (bytes 00 01) and a fresh 80-byte
//                         challenge in bytes 18-97
//   19 password check  -> status 0 when bytes 18-37 are a user's login
//                         response to the last challenge, else status 256
// A search is answered when the request's MAC is FF x 6 or the camera's;
// every other command only when it names the camera's MAC
// (Options::any_mac lifts that).
//
// Extension hook: Handle(command, handler) registers (or replaces, also a
// built-in) the handler of one command code. A handler gets the parsed
// request and returns the whole answer datagram, or nullopt for no answer.
// AnswerHeader() builds the usual 18-byte answer head. Example:
//
//   cam.Handle(4, [&](const camsim::DatagramCamera::Request& r) {
//     state.Reset();
//     return camsim::DatagramCamera::AnswerHeader(r, state.GetMac(), 0);
//   });
//
// Handlers run on the camera's thread, one at a time; they may use the
// CameraState (which locks itself). Faults (SetFaults) apply to every
// answer after the handler made it.
//
// The answer goes back to the sender's address and port, or by broadcast to
// 255.255.255.255 and the sender's port (Options::answer_by_broadcast).
// Options::reply_address makes the answers leave from a second socket bound
// to that address: a peer that is not the one the request went to.
// Received() keeps every request (answered or not) for tests.
//
// Start() opens the socket in the calling thread's network namespace, so a
// test can start a camera inside a namespace and then return to its own.
#pragma once

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "camsim/camera_state.h"

namespace camsim {

class DatagramCamera {
 public:
  struct Request {
    std::vector<uint8_t> bytes;  // the whole datagram as received
    uint16_t seq = 0;
    uint16_t command = 0;
    Mac mac{};
    Ipv4 address{};
    std::array<uint8_t, 2> trailer{};  // bytes 16-17 as sent
    sockaddr_in from{};
  };
  using Handler = std::function<std::optional<std::vector<uint8_t>>(const Request&)>;

  struct Faults {
    bool silent = false;             // never answer
    int ignore_first = 0;            // leave this many requests unanswered first
    int delay_ms = 0;                // answer this late
    bool wrong_seq = false;          // answer with the sequence plus one
    bool wrong_mac = false;          // answer carrying another camera's MAC
    std::optional<uint16_t> status = std::nullopt;  // replace bytes 16-17 (e.g. 3: not a search answer)
    size_t pad_to = 0;               // lengthen the answer to this many bytes (e.g. 300)
    size_t cut_to = 0;               // shorten the answer to this many bytes
  };

  struct Options {
    std::string bind_address = "0.0.0.0";
    uint16_t port = 62976;  // 0: any (tests on loopback)
    bool answer_by_broadcast = false;
    bool any_mac = false;
    std::string reply_address;  // empty: answer from the listening socket
  };

  explicit DatagramCamera(CameraState& state) : DatagramCamera(state, Options{}) {}
  DatagramCamera(CameraState& state, Options options);
  ~DatagramCamera();
  DatagramCamera(const DatagramCamera&) = delete;
  DatagramCamera& operator=(const DatagramCamera&) = delete;

  // Binds and starts answering; false when the socket cannot be opened.
  bool Start();
  void Stop();
  uint16_t port() const { return bound_port_; }

  void Handle(uint16_t command, Handler handler);
  void SetFaults(const Faults& faults);
  std::vector<Request> Received() const;
  size_t ReceivedCount(uint16_t command) const;

  // 18 bytes: FD FD, the request's sequence and command, `mac`, the
  // request's address, status little-endian.
  static std::vector<uint8_t> AnswerHeader(const Request& r, const Mac& mac, uint16_t status);

 private:
  void Run();
  void Answer(const Request& r, std::vector<uint8_t> answer);
  std::optional<std::vector<uint8_t>> Search(const Request& r);
  std::optional<std::vector<uint8_t>> SetAddress(const Request& r);
  std::optional<std::vector<uint8_t>> AuthQuery(const Request& r);
  std::optional<std::vector<uint8_t>> PasswordCheck(const Request& r);

  CameraState& state_;
  const Options options_;
  int fd_ = -1;
  int reply_fd_ = -1;  // the socket answers leave from (fd_ unless reply_address)
  int stop_fd_ = -1;   // eventfd that wakes the thread to stop
  uint16_t bound_port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::map<uint16_t, Handler> handlers_;
  Faults faults_;
  std::vector<Request> received_;
};

}  // namespace camsim
