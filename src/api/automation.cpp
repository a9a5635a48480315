/*
 * Hands in-tree code the control behind a Camera: WithControl holds the call lock around it,
 * SkipPicturePipeline sets one flag without it.
 */
#include "api/automation.h"

#include "api/benchmark_seams.h"
#include "api/camera_impl.h"

namespace tavik::internal {

struct CameraAccess {
  static Camera::Impl& Of(Camera& c) { return *c.impl_; }
};

// `use` must not call a Camera method that takes call_mu: the mutex is not recursive.
void WithControl(Camera& camera, const std::function<void(CGif89a3& control)>& use) {
  Camera::Impl& d = CameraAccess::Of(camera);
  std::lock_guard<std::mutex> lock(d.call_mu);
  use(*d.control);
}

void SkipPicturePipeline(Camera& camera, bool skip) {
  CameraAccess::Of(camera).control->video.workers.skip_pipeline = skip;
}

}  // namespace tavik::internal
