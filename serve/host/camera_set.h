// Every configured camera, by id, in the file's order.
#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "serve/host/camera_host.h"

namespace serve {

class CameraSet {
 public:
  CameraSet(const Config& config, EventBus& bus);
  void StartAll();
  // Asks every camera to stop at once, then waits for each.
  void StopAll();
  CameraHost* Find(std::string_view id) const;
  const std::vector<std::unique_ptr<CameraHost>>& all() const { return cameras_; }

 private:
  std::vector<std::unique_ptr<CameraHost>> cameras_;
};

}  // namespace serve
