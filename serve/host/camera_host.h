// One configured camera, held for as long as the host runs: a tavik::Camera
// that is opened (again and again, until the camera answers) and then plays
// continuously, reconnecting by itself. Its pictures go to two feeds — the
// camera's own JPEG data, and the displayed picture, encoded once per
// picture and only while someone watches — and its events to the bus.
//
// Threads: a worker of its own opens the camera and runs every call on it
// (member calls queue there, so a slow camera holds up nobody else); the
// Camera's stream thread feeds the pictures, its event thread the events.
// Everything here may be called from any thread.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/recycling_pool.h"
#include "serve/config/config.h"
#include "serve/events/event_bus.h"
#include "serve/stream/picture_feed.h"
#include "serve/stream/stream_stats.h"
#include "tavik/camera.h"

namespace serve {

// What the host shows of a camera.
struct CameraStatus {
  std::string state;       // "opening", "unreachable", "connecting", "playing", "reconnecting", "stopped"
  std::string state_text;  // in words, with the cause of the last failure
  std::string cause;       // the failure's cause name ("refused", "login-refused", ...), or empty
  tavik::Mode mode = tavik::Mode::kUnknown;
  int port = 0;
  double fps = 0;
  tavik::Counters counters;
  tavik::RecordingInfo recording;
  int raw_viewers = 0, displayed_viewers = 0;
};

class CameraHost {
 public:
  static constexpr size_t kMaxQueuedCalls = 32;

  CameraHost(CameraConfig config, EventBus& bus, int jpeg_quality, std::filesystem::path data_dir);
  ~CameraHost();  // Stop(); no callback of the Camera reaches the host after it
  CameraHost(const CameraHost&) = delete;
  CameraHost& operator=(const CameraHost&) = delete;

  // Every picture as the camera sent it, on the stream thread, the same
  // shared copy the raw feed gets (the recorder's feed). While a camera has
  // a tap, every picture is copied, and the raw feed's latest() is always
  // the newest (the motion picture of MQTT and mail). Add before Start; a
  // tap must only hand the picture on.
  void AddPictureTap(std::function<void(const JpegPtr&)> tap) { taps_.push_back(std::move(tap)); }
  // Every picture as the control lends it (its bytes live only during the
  // call), on the stream thread, for a tap that copies them its own way
  // (the recorder's arena). The host makes no copy for it. Add before Start.
  void AddRawPictureTap(std::function<void(const tavik::Picture&)> tap) {
    raw_taps_.push_back(std::move(tap));
  }

  void Start();
  // Asks the worker to end (without waiting); Stop() waits.
  void RequestStop();
  void Stop();

  const CameraConfig& config() const { return config_; }
  const std::filesystem::path& data_dir() const { return data_dir_; }
  CameraStatus status() const;

  const std::shared_ptr<PictureFeed>& raw_feed() const { return raw_; }
  const std::shared_ptr<PictureFeed>& displayed_feed() const { return displayed_; }
  const std::shared_ptr<ViewerStats>& raw_stats() const { return raw_stats_; }
  const std::shared_ptr<ViewerStats>& displayed_stats() const { return displayed_stats_; }

  // Runs `job` on the worker after the jobs before it. False (and the job is
  // dropped) when kMaxQueuedCalls already wait or the host is stopping.
  bool Run(std::function<void(tavik::Camera&)> job);

 private:
  void Loop();
  void TryOpen();
  void SetState(std::string state, const tavik::Status& failure);
  void OnPicture(const tavik::Picture& p);
  void OnDisplayed(const tavik::Frame& f);
  void OnEvent(const tavik::Event& e);

  const CameraConfig config_;
  EventBus& bus_;
  const int jpeg_quality_;
  const std::filesystem::path data_dir_;
  tavik::Camera camera_;
  std::shared_ptr<PictureFeed> raw_ = std::make_shared<PictureFeed>();
  std::shared_ptr<PictureFeed> displayed_ = std::make_shared<PictureFeed>();
  std::shared_ptr<ViewerStats> raw_stats_ = std::make_shared<ViewerStats>();
  std::shared_ptr<ViewerStats> displayed_stats_ = std::make_shared<ViewerStats>();

  // The pictures' copies and encodings are kept for reuse when their last
  // holder (a viewer, a recorder) lets them go.
  static size_t JpegBytes(const Jpeg& j) { return j.bytes.capacity(); }
  using JpegPool = sys::RecyclingPool<Jpeg, &CameraHost::JpegBytes>;
  std::shared_ptr<JpegPool> jpegs_ = JpegPool::Make(size_t(4) << 20);

  std::vector<std::function<void(const JpegPtr&)>> taps_;
  std::vector<std::function<void(const tavik::Picture&)>> raw_taps_;
  // Stream thread only: the arrival of the picture being shown.
  uint64_t arrived_sequence_ = 0;
  std::chrono::steady_clock::time_point arrived_at_;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void(tavik::Camera&)>> jobs_;
  bool opened_ = false;
  bool stop_ = false;
  std::chrono::steady_clock::time_point next_open_;
  std::chrono::seconds open_backoff_{1};
  std::string state_ = "opening";
  tavik::Status failure_;
  std::thread worker_;
};

}  // namespace serve
