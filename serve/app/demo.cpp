#include "serve/app/demo.h"

#include <sodium.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "camera/device_datagram.h"
#include "camsim/camsim.h"
#include "camsim/datagram_camera.h"
#include "camsim/datagram_config.h"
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
  ~Cameras() {
    if (datagrams) datagrams->Stop();  // its thread calls the command handlers
  }
  std::shared_ptr<camsim::CameraState> door, yard;
  std::unique_ptr<camsim::HttpCamera> http;
  std::unique_ptr<camsim::TcpCamera> tcp;
  // The TCP-mode camera's datagram side (search, clock, device commands,
  // configuration), on a port of its own.
  std::unique_ptr<camsim::DatagramCamera> datagrams;
  std::unique_ptr<camsim::DatagramConfig> datagram_commands;
};

DemoCameras::DemoCameras() : cams_(std::make_unique<Cameras>()) {
  std::string dir = (std::filesystem::temp_directory_path() / "tavik-demo-XXXXXX").string();
  if (!mkdtemp(dir.data())) throw std::runtime_error("cannot make a data folder for the demo in " + dir);
  data_dir_ = dir;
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
  camsim::DatagramCamera::Options datagrams;
  datagrams.bind_address = "127.0.0.1";
  datagrams.port = 0;
  cams_->datagrams = std::make_unique<camsim::DatagramCamera>(*cams_->yard, datagrams);
  cams_->datagram_commands = std::make_unique<camsim::DatagramConfig>(*cams_->datagrams, *cams_->yard);
  // The process holds only the demo's cameras: their datagrams go to that
  // port instead of the cameras' 62976.
  if (cams_->datagrams->Start()) camera::SetCameraDatagramPort(cams_->datagrams->port());
}

DemoCameras::~DemoCameras() {
  std::error_code ec;
  std::filesystem::remove_all(data_dir_, ec);
}

Config DemoCameras::MakeConfig(const std::string& listen) const {
  Config c;
  c.file = "(demo)";
  c.server.listen = listen;
  c.server.users.push_back({"demo", auth::HashPassword(password_)});
  c.server.data_dir = data_dir_;
  // Enough for a few minutes of the demo's recordings; the oldest go first.
  c.server.storage.max_bytes = uint64_t(64) << 20;
  c.server.storage.max_age_days = 1;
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
  // The door records what moves, in segments the page plays.
  door.record.mode = record::RecordMode::kMotion;
  door.record.format = record::SegmentFormat::kMp4H264;
  door.record.segment_seconds = 10;
  door.record.pre_seconds = 2;
  door.record.post_seconds = 5;
  door.record.stamp = true;
  c.cameras = {door, yard};
  return c;
}

}  // namespace serve
