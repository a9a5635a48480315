// A simulated camera on 127.0.0.1 for the configuration and device-command
// tests: its web server and its datagram responder (with the configuration
// and device-command handlers) on ephemeral ports, and a session aimed at
// them. The camera datagram port setting is pointed at the responder, so
// tests running in parallel never share a port.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/device_datagram.h"
#include "camsim/datagram_camera.h"
#include "camsim/datagram_config.h"
#include "camsim/http_camera.h"
#include "control/gif89a3.h"

namespace configtest {

class SimCameraTest : public ::testing::Test {
 protected:
  void SetUp() override { StartCamera({}); }
  // The responder's thread calls into the handlers: stop it before they go.
  ~SimCameraTest() override {
    if (dgram_) dgram_->Stop();
  }

  void StartCamera(camsim::CameraState::Options options, camsim::HttpOptions http = {}) {
    if (dgram_) dgram_->Stop();
    dconf_.reset();
    dgram_.reset();
    http_.reset();
    state_ = std::make_shared<camsim::CameraState>(std::move(options));
    http.bind_address = "127.0.0.1";
    http.port = 0;
    http_ = std::make_unique<camsim::HttpCamera>(state_, http);
    camsim::DatagramCamera::Options o;
    o.bind_address = "127.0.0.1";
    o.port = 0;
    dgram_ = std::make_unique<camsim::DatagramCamera>(*state_, o);
    dconf_ = std::make_unique<camsim::DatagramConfig>(*dgram_, *state_);
    ASSERT_TRUE(dgram_->Start());
    camera::SetCameraDatagramPort(dgram_->port());
  }

  // Aims the session at the camera in the given TCPMode, with the camera's
  // factory credentials.
  void Aim(CGif89a3& c, int mode, uint16_t http_port = 0) {
    c.conn.m_sHostName.set("127.0.0.1");
    c.conn.RemotePort = http_port ? http_port : http_->port();
    c.conn.ProxyFlag = 0;
    c.conn.TCPMode = mode;
    c.conn.m_byCameraMAC = state_->GetMac();
    c.conn.m_byHostIP = {127, 0, 0, 1};
    c.cred.UserName.set("admin");
    c.cred.Password.set("admin");
  }

  // The requests of one command code the responder received, in order.
  std::vector<camsim::DatagramCamera::Request> Datagrams(uint16_t command) const {
    std::vector<camsim::DatagramCamera::Request> out;
    for (auto& r : dgram_->Received())
      if (r.command == command) out.push_back(r);
    return out;
  }

  std::shared_ptr<camsim::CameraState> state_;
  std::unique_ptr<camsim::HttpCamera> http_;
  std::unique_ptr<camsim::DatagramCamera> dgram_;
  std::unique_ptr<camsim::DatagramConfig> dconf_;
};

inline std::string BodyOf(const std::string& request) {
  size_t p = request.find("\r\n\r\n");
  return p == std::string::npos ? std::string() : request.substr(p + 4);
}

}  // namespace configtest
