// camsim::HttpCamera: the camera's web server (HTTP/1.0, one request per
// connection, Basic authorization against the camera's user table).
//
// Paths: "/HOME.htm" (no authorization), "/DevInfo.CGI" (the 226-byte device
// record), "/IOCONTROL.CGI" (GET state line, POST switch, CGIQUaere=Reset |
// Factory | Image | Datetime), "/CONFIG.CGI" (GET / POST the block),
// "/VIDEO.CGI" (the endless multipart picture stream). Anything else: 404.
// A request without valid credentials gets "HTTP/1.0 401 Unauthorized".
//
// Lifetime: the constructor listens (throws std::runtime_error if it
// cannot); the destructor or Stop() ends every connection and joins.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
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

struct HttpOptions {
  std::string bind_address = "127.0.0.1";
  uint16_t port = 0;  // 0: ephemeral
  // /CONFIG.CGI serves and takes the older 1856-byte block (a TCPMode 2 camera).
  bool old_block = false;
  // The state line of GET /IOCONTROL.CGI without "&ImageEmail=".
  bool omit_image_email = false;
  std::string boundary = "camsimboundary";
  size_t max_connections = 32;
  Faults faults;
  VideoOptions video;  // used when no FrameSource is given
};

class HttpCamera {
 public:
  // `frames` may be null: a test-pattern source is made from options.video
  // on the first picture request.
  HttpCamera(std::shared_ptr<CameraState> state, HttpOptions options = {},
             std::shared_ptr<const FrameSource> frames = nullptr);
  ~HttpCamera();
  HttpCamera(const HttpCamera&) = delete;
  HttpCamera& operator=(const HttpCamera&) = delete;

  uint16_t port() const { return server_.port(); }
  CameraState& state() { return *state_; }
  void SetFaults(const Faults& f) { server_.SetFaults(f); }  // applies to connections accepted later
  Faults faults() const { return server_.GetFaults(); }

  // Canned answers for tests of a viewer's answer handling: a request whose
  // target (first) or path equals `key` is recorded and then answered with
  // exactly `raw` (status line and all) and closed, skipping authorization
  // and the camera's own handling. Faults still apply to the sending.
  void SetCannedAnswer(const std::string& key, std::string raw);
  void ClearCannedAnswers();

  std::vector<Recorded> requests() const { return log_.All(); }
  bool WaitForRequests(size_t n, std::chrono::milliseconds timeout) const { return log_.WaitFor(n, timeout); }
  void ClearRequests() { log_.Clear(); }
  uint64_t frames_sent() const { return frames_sent_.load(); }  // video parts sent, all connections
  void Stop() { server_.Stop(); }

 private:
  void Serve(Connection& c);
  void ServeVideo(Connection& c);
  std::shared_ptr<const FrameSource> Frames();

  std::shared_ptr<CameraState> state_;
  HttpOptions options_;
  std::mutex frames_mu_;
  std::shared_ptr<const FrameSource> frames_;
  std::mutex canned_mu_;
  std::map<std::string, std::string> canned_;
  RequestLog log_;
  std::atomic<uint64_t> frames_sent_{0};
  TcpServer server_;  // last: stopped (joined) before the members above go
};

}  // namespace camsim
