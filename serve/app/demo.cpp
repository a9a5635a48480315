#include "serve/app/demo.h"

#include <sodium.h>

#include <filesystem>

#include "camsim/camsim.h"
#include "serve/auth/password_hash.h"

namespace serve {
namespace {

// Eight letters and digits a person can read back without doubt.
std::string ReadablePassword() {
  static const char kChars[] = "abcdefghjkmnpqrstuvwxyz23456789";
  auth::EnsureSodium();
  std::string pw;
  for (int i = 0; i < 10; ++i) pw.push_back(kChars[randombytes_uniform(sizeof kChars - 1)]);
  return pw;
}

}  // namespace

struct DemoCameras::Cameras {
  std::shared_ptr<camsim::CameraState> door, yard;
  std::unique_ptr<camsim::HttpCamera> http;
  std::unique_ptr<camsim::TcpCamera> tcp;
};

DemoCameras::DemoCameras() : cams_(std::make_unique<Cameras>()) {
  password_ = ReadablePassword();
  camera_password_ = ReadablePassword().substr(0, 8);  // cameras keep 8 characters
  camsim::VideoOptions video;
  video.width = 640;
  video.height = 480;
  video.fps = 10;
  camsim::CameraState::Options door;
  door.identity.name = "Front door";
  door.users = {{"admin", camera_password_, 1}};
  cams_->door = std::make_shared<camsim::CameraState>(door);
  camsim::CameraState::Options yard = door;
  yard.identity.name = "Yard";
  cams_->yard = std::make_shared<camsim::CameraState>(yard);
  // A TCP-mode camera paces the viewer's requests by the rate its greeting
  // announces: 1000 / (9 + 1) ms apart, about ten a second.
  camsim::TcpSettings tcp = cams_->yard->Tcp();
  tcp.frame_rate = 9;
  cams_->yard->SetTcp(tcp);
  camsim::HttpOptions ho;
  ho.video = video;
  cams_->http = std::make_unique<camsim::HttpCamera>(cams_->door, ho);
  camsim::TcpOptions to;
  to.video = video;
  cams_->tcp = std::make_unique<camsim::TcpCamera>(cams_->yard, to);
}

DemoCameras::~DemoCameras() = default;

Config DemoCameras::MakeConfig(const std::string& listen) const {
  Config c;
  c.file = "(demo)";
  c.server.listen = listen;
  c.server.users.push_back({"demo", auth::HashPassword(password_)});
  c.server.data_dir = std::filesystem::temp_directory_path() / "tavik-demo";
  CameraConfig door;
  door.id = "door";
  door.name = "Front door (HTTP)";
  door.host = "127.0.0.1:" + std::to_string(cams_->http->port());
  door.password = camera_password_;
  door.stamp = Stamp::kBox;
  door.motion = true;
  CameraConfig yard = door;
  yard.id = "yard";
  yard.name = "Yard (TCP mode)";
  yard.host = "127.0.0.1:" + std::to_string(cams_->tcp->port());
  yard.mode = CameraMode::kTcp;
  c.cameras = {door, yard};
  return c;
}

}  // namespace serve
