/*
 * Owns one host per configured camera, each given a data directory named after its id, and starts,
 * stops and finds them.
 */
#include "serve/host/camera_set.h"

namespace serve {

CameraSet::CameraSet(const Config& config, EventBus& bus) {
  for (const CameraConfig& c : config.cameras)
    cameras_.push_back(
        std::make_unique<CameraHost>(c, bus, config.server.jpeg_quality, config.server.data_dir / c.id));
}

void CameraSet::StartAll() {
  for (auto& c : cameras_) c->Start();
}

void CameraSet::StopAll() {
  // Signalling all workers before the first join lets them wind down side by side.
  for (auto& c : cameras_) c->RequestStop();
  for (auto& c : cameras_) c->Stop();
}

CameraHost* CameraSet::Find(std::string_view id) const {
  for (auto& c : cameras_)
    if (c->config().id == id) return c.get();
  return nullptr;
}

}  // namespace serve
