// A web host with two simulated cameras in the process: "door" reached over
// HTTP and "yard" in TCP mode, both on 127.0.0.1 with ephemeral ports. The
// fixture waits until both play.
#pragma once
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "camsim/camsim.h"
#include "serve/tests/host_fixture.h"

namespace servetest {

inline constexpr char kCameraPassword[] = "cam-pw-7";

struct CameraOptions {
  int fps = 15;
  int width = 320, height = 240;
  std::chrono::seconds viewer_timeout{10};
  bool motion = false;
};

class CamerasFixture {
 public:
  explicit CamerasFixture(CameraOptions options = {});
  ~CamerasFixture();

  HostFixture& host() { return *host_; }
  uint16_t port() const { return host_->port(); }
  camsim::HttpCamera& http_camera() { return *http_; }
  camsim::CameraState& door_state() { return *door_; }
  camsim::CameraState& yard_state() { return *yard_; }
  std::shared_ptr<const camsim::FrameSource> frames() const { return frames_; }

  // The door camera goes away (its port closes) and comes back on the same port.
  void StopDoor();
  void StartDoor();

  // Waits until the camera's state is `state`; false after `timeout`.
  bool WaitForState(const std::string& id, const std::string& state,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
  std::string basic() const { return BasicAuth(kWebUser, kWebPassword); }
  // A request with the web login and a JSON body.
  Reply Call(const std::string& method, const std::string& target, const std::string& body = "");
  // A member call that must answer 200; its JSON.
  nlohmann::json Member(const std::string& method, const std::string& cam, const std::string& name,
                        const std::string& body = "");

 private:
  CameraOptions options_;
  std::shared_ptr<const camsim::FrameSource> frames_;
  std::shared_ptr<camsim::CameraState> door_, yard_;
  std::unique_ptr<camsim::HttpCamera> http_;
  std::unique_ptr<camsim::TcpCamera> tcp_;
  uint16_t door_port_ = 0;
  std::unique_ptr<HostFixture> host_;
};

}  // namespace servetest
