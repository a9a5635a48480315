// camsim::TcpCamera: a camera in TCP mode on its port. Each connection opens
// with the greeting that CameraState::Tcp() chooses:
//   kOpen      "0200" + 126 bytes (bytes 124-125 the frame-rate value, LE)
//   kChallenge "0301" + 126 bytes whose first 80 are a fresh challenge; the
//              camera then takes "0001" + the 20-byte login response, or
//              "0003" + a 260-byte key (a user's Base64 "name:password"),
//              and answers "0200" + 126 or, refused, the refusal code and closes
//   kSkip      "0501" + 30 bytes
//   kRefuse    the refusal code ("0400"), then close
// then serves, until "1111" or the peer closes:
//   "0111"              -> the 70-byte real-time record
//   "0002" out state    -> "0210" + 30 bytes ("0502" + 30 when refused)
//   "0110"              -> 4-byte LE length + one JPEG picture
// Every message received is recorded (listener "tcp").
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camsim/camera_state.h"
#include "camsim/faults.h"
#include "camsim/frame_source.h"
#include "camsim/request_log.h"
#include "camsim/tcp_server.h"

namespace camsim {

struct TcpOptions {
  std::string bind_address = "127.0.0.1";
  uint16_t port = 0;
  size_t max_connections = 32;
  Faults faults;       // refuse, delay_ms, close_after_bytes and oversized_part (pictures) apply here
  VideoOptions video;  // used when no FrameSource is given
  std::chrono::seconds idle_limit{300};  // a connection silent this long is closed
};

// The 70-byte real-time record for a clock and I/O state.
std::array<uint8_t, 70> RealTimeRecord(const DateTime& t, const IoState& io);

class TcpCamera {
 public:
  TcpCamera(std::shared_ptr<CameraState> state, TcpOptions options = {},
            std::shared_ptr<const FrameSource> frames = nullptr);
  ~TcpCamera();
  TcpCamera(const TcpCamera&) = delete;
  TcpCamera& operator=(const TcpCamera&) = delete;

  uint16_t port() const { return server_.port(); }
  CameraState& state() { return *state_; }
  void SetFaults(const Faults& f) { server_.SetFaults(f); }
  Faults faults() const { return server_.GetFaults(); }
  std::vector<Recorded> requests() const { return log_.All(); }
  bool WaitForRequests(size_t n, std::chrono::milliseconds timeout) const { return log_.WaitFor(n, timeout); }
  void ClearRequests() { log_.Clear(); }
  uint64_t frames_sent() const { return frames_sent_.load(); }
  void Stop() { server_.Stop(); }

 private:
  void Serve(Connection& c);
  bool Greet(Connection& c);
  void Record(const Connection& c, std::string bytes);
  std::shared_ptr<const FrameSource> Frames();

  std::shared_ptr<CameraState> state_;
  TcpOptions options_;
  std::mutex frames_mu_;
  std::shared_ptr<const FrameSource> frames_;
  RequestLog log_;
  std::atomic<uint64_t> frames_sent_{0};
  TcpServer server_;
};

}  // namespace camsim
