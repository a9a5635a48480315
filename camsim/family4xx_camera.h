// camsim::Family4xxCamera: a camera of the second family (the 4XX series),
// with its two servers.
//
// Frame server (frame_port()): each connection takes one 128-byte request
// that opens with "Quillorand", answers one 128-byte frame ("Quillorand",
// marker 81 at 16, data length at 20, data at 24) and closes. Commands:
//   83  device information: name (16) at 0, MAC at 32, IPv4 at 38, pan/tilt
//       flag at 80, wireless flag at 81
//   45  check: user ID, 0x55 0xAA, password in the data area; answers one
//       byte, 1 when they match the camera's pair, else 0
//   46  set the pair: user ID at 20 (64 bytes), password at 84 (44 bytes)
//   16  counted set: length at 20, 16 bytes at 24; keeps min(length, 16)
//   any other: with an empty data area a query, answered with the value
//       held for the command (none: no data); else a set that keeps the
//       data text
// A request with another signature is recorded and closed unanswered.
//
// Web server (web_port()): one request per connection, answered and closed.
//   POST /goform/formLogin     f_LOGIN, f_CookieValue (URL-decoded) against
//                              the web user and password: 302 to
//                              /web/index.asp, or to /web/error.asp
//   POST /goform/Play_Audio_On f_CookieValue against the password: 302 to
//                              /web/video.asp (audio on), or /web/error.asp
//   GET  /web/login.asp, /web/maintenance/set_port.asp (f_AV_Control,
//        f_AV_Stream, f_IP_VIEWER), /web/advanced/adv_video_image.asp
//        (f_WIS_LOCATION); anything else 404.
// Both servers record every request byte for byte (listeners "frame" and
// "web").
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "camsim/faults.h"
#include "camsim/request_log.h"
#include "camsim/tcp_server.h"

namespace camsim {

struct Family4xxSettings {
  std::string device_name = "camsim-4xx";
  std::array<uint8_t, 6> mac{0, 80, 194, 4, 5, 6};
  std::array<uint8_t, 4> ip{127, 0, 0, 1};
  uint8_t pan_tilt = 1;
  uint8_t wireless = 0;
  std::string user_id = "admin";  // the frames' pair (45, 46)
  std::string user_password = "admin";
  std::string web_user = "admin";  // the login form's pair
  std::string web_password = "admin";
  int av_control_port = 5000;
  int av_stream_port = 5001;
  int ip_viewer_port = 5100;
  std::string location = "camsim lobby";
  std::map<uint32_t, std::string> values{{1, "1.02b"}};  // answers of the generic queries
  bool audio_on = false;
};

// What the frame server does wrong, for every connection accepted later.
enum class FrameFault {
  kNone,
  kWrongSignature,  // answers "Quillorant..."
  kWrongMarker,     // marker 80
  kShortFrame,      // the first 12 bytes of the answer, then close
  kNoAnswer,        // reads the request, closes
  kOversizeLength,  // data length 200
  kSplit,           // the answer in three pieces, 50 ms apart
};

struct Family4xxOptions {
  std::string bind_address = "127.0.0.1";
  uint16_t frame_port = 0;  // 0: ephemeral
  uint16_t web_port = 0;
  Family4xxSettings settings;
  Faults web_faults;  // refuse, delay_ms, close_after_bytes, garbage, no_header_end
};

class Family4xxCamera {
 public:
  explicit Family4xxCamera(Family4xxOptions options = {});
  ~Family4xxCamera();
  Family4xxCamera(const Family4xxCamera&) = delete;
  Family4xxCamera& operator=(const Family4xxCamera&) = delete;

  uint16_t frame_port() const { return frames_.port(); }
  uint16_t web_port() const { return web_.port(); }

  Family4xxSettings settings() const;
  void SetSettings(const Family4xxSettings& s);
  void SetFrameFault(FrameFault f) { frame_fault_ = f; }
  void SetWebFaults(const Faults& f) { web_.SetFaults(f); }
  // The exact answer (status line and all) for a web path, skipping the
  // camera's own handling.
  void SetCannedPage(const std::string& path, std::string raw);

  std::vector<Recorded> frame_requests() const { return frame_log_.All(); }
  std::vector<Recorded> web_requests() const { return web_log_.All(); }
  bool WaitForFrames(size_t n, std::chrono::milliseconds t) const { return frame_log_.WaitFor(n, t); }
  bool WaitForWeb(size_t n, std::chrono::milliseconds t) const { return web_log_.WaitFor(n, t); }

 private:
  void ServeFrame(Connection& c);
  void ServeWeb(Connection& c);
  std::string FrameAnswer(const std::string& request);
  std::string WebAnswer(const std::string& method, const std::string& path, const std::string& body);

  mutable std::mutex mu_;
  Family4xxSettings settings_;
  std::map<std::string, std::string> canned_;
  std::atomic<FrameFault> frame_fault_{FrameFault::kNone};
  RequestLog frame_log_;
  RequestLog web_log_;
  TcpServer frames_;  // last: stopped (joined) before the members above go
  TcpServer web_;
};

}  // namespace camsim
