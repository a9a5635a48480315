// The viewer's camera, run on a thread of its own so the window never waits
// for the network: it opens the camera (trying again every few seconds while
// it cannot), plays (starting the stream anew when pictures stop for 5 s),
// applies view changes and takes snapshots. The window's
// thread hands it requests and reads what it reports; neither blocks the
// other for longer than a copy.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tavik/camera.h"

namespace view {

// The latest displayed picture, top row first, 3 bytes a pixel (B, G, R).
struct Picture {
  std::vector<uint8_t> bgr;
  int width = 0, height = 0;
  uint64_t sequence = 0;
};

// What the window shows about the connection.
struct Condition {
  std::string state = "connecting";  // "connecting", "playing", "reconnecting", ...
  std::string cause;                 // why the last attempt failed, when it did
  double frame_rate = 0;
};

class CameraWorker {
 public:
  CameraWorker(tavik::Target target, tavik::ViewSettings view, std::string snapshot_dir);
  ~CameraWorker();  // stops the camera and joins the thread
  CameraWorker(const CameraWorker&) = delete;
  CameraWorker& operator=(const CameraWorker&) = delete;

  // Window thread. A newer picture than `seen` into *out; false when none.
  bool TakePicture(uint64_t seen, Picture* out);
  Condition condition() const;
  void SetView(const tavik::ViewSettings& view);
  tavik::ViewSettings view() const;
  void TakeSnapshot();

 private:
  void Run();
  void Report(const std::string& state, const std::string& cause);
  void Snapshot();
  bool Stalled() const;  // pictures came on this connection, and then none for a while

  const tavik::Target target_;
  const std::string snapshot_dir_;
  tavik::Camera camera_;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool view_changed_ = true;
  int snapshots_wanted_ = 0;
  tavik::ViewSettings view_;
  Condition condition_;

  std::mutex picture_mu_;
  Picture picture_;
  std::atomic<std::chrono::steady_clock::rep> last_picture_{0};

  std::thread thread_;  // last: starts once everything above is made
};

}  // namespace view
