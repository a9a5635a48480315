/*
 * Brings up two simulated cameras and then a web host configured to reach them, so that tests can
 * talk to the host over HTTP. Both cameras draw on one frame source, which lets a test compare
 * pictures from either with the same frames. The cameras start first because the host's
 * configuration needs their ports. Teardown runs the other way, host before cameras. The request
 * helpers go through the host with the web login, while the state accessors reach the simulated
 * cameras directly.
 */
#include "serve/tests/camera_fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <filesystem>
#include <thread>

namespace servetest {

CamerasFixture::CamerasFixture(CameraOptions options) : options_(options) {
  camsim::VideoOptions video;
  video.width = options.width;
  video.height = options.height;
  video.fps = options.fps;
  frames_ = std::make_shared<camsim::FrameSource>(video);
  camsim::CameraState::Options so;
  so.users = {{"admin", kCameraPassword, 1}};
  door_ = std::make_shared<camsim::CameraState>(so);
  yard_ = std::make_shared<camsim::CameraState>(so);
  camsim::TcpSettings tcp = yard_->Tcp();
  tcp.frame_rate = uint16_t(options.fps - 1);  // requests 1000 / fps ms apart
  yard_->SetTcp(tcp);
  // Must precede the configuration below: door_port_ is still 0 until the camera has bound a port.
  StartDoor();
  camsim::TcpOptions to;
  to.video = video;
  tcp_ = std::make_unique<camsim::TcpCamera>(yard_, to, frames_);

  serve::Config c = TestConfig();
  c.server.viewer_timeout = options.viewer_timeout;
  c.server.data_dir = std::filesystem::temp_directory_path() / ("serve-test-" + std::to_string(::getpid()));
  serve::CameraConfig door;
  door.id = "door";
  door.name = "Door";
  door.host = "127.0.0.1:" + std::to_string(door_port_);
  door.password = kCameraPassword;
  door.motion = options.motion;
  // Copied after the door is complete, so the yard shares its password and motion setting.
  serve::CameraConfig yard = door;
  yard.id = "yard";
  yard.name = "Yard";
  yard.host = "127.0.0.1:" + std::to_string(tcp_->port());
  yard.mode = serve::CameraMode::kTcp;
  c.cameras = {door, yard};
  host_ = std::make_unique<HostFixture>(c);
  WaitForState("door", "playing");
  WaitForState("yard", "playing");
}

CamerasFixture::~CamerasFixture() {
  // Copied out first, because the configuration goes away with the host.
  std::filesystem::path data = host_->app().config().server.data_dir;
  host_.reset();
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  http_.reset();
  tcp_.reset();
}

// The camera state and door_port_ survive, so StartDoor can bring back the same camera at the same
// address.
void CamerasFixture::StopDoor() { http_.reset(); }

void CamerasFixture::StartDoor() {
  camsim::HttpOptions ho;
  ho.port = door_port_;
  ho.video.fps = options_.fps;
  http_ = std::make_unique<camsim::HttpCamera>(door_, ho, frames_);
  door_port_ = http_->port();
}

Reply CamerasFixture::Call(const std::string& method, const std::string& target, const std::string& body) {
  return Fetch(port(), method, target, {{"Authorization", basic()}, {"Content-Type", "application/json"}},
               body);
}

nlohmann::json CamerasFixture::Member(const std::string& method, const std::string& cam,
                                      const std::string& name, const std::string& body) {
  Reply r = Call(method, "/api/cameras/" + cam + "/members/" + name, body);
  EXPECT_EQ(r.status, 200) << method << " " << name << ": " << r.body;
  // Parsing without exceptions turns a body that is not JSON into a discarded value instead of a
  // throw.
  return nlohmann::json::parse(r.body, nullptr, false);
}

bool CamerasFixture::WaitForState(const std::string& id, const std::string& state,
                                  std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    Reply r = Fetch(port(), "GET", "/api/cameras/" + id, {{"Authorization", basic()}});
    // Any status but 200 counts as not there yet and is polled again.
    if (r.status == 200 && nlohmann::json::parse(r.body)["state"] == state) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace servetest
