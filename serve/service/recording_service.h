// RecordingService: the cameras' recording policies in the web host. Holds
// the storage (recovered and indexed at Start, its retention running), the
// pool of recorder threads and one recorder per camera that records, fed
// with every picture the camera sends (the host's own copy, not a second
// one). The recorders' events go to the bus ({"kind": "recording", ...}) and
// the log; each closed segment goes to the storage's index.
//
// Lifetime: construct after the cameras and before they start (the picture
// taps); Start before the cameras start; Stop after they stopped: the open
// segments close with every picture that came.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "serve/config/config.h"
#include "serve/events/event_bus.h"
#include "serve/host/camera_set.h"
#include "serve/record/camera_recorder.h"
#include "serve/record/storage.h"

namespace serve {

struct RecorderStatus {
  std::string camera;
  std::string mode;    // "off", "continuous", "motion"
  std::string format;  // "mp4-h264", ...
  std::string state;   // "recording", "waiting", "paused: disk full: ...", ...
  record::RecorderCounters counters;
  double cpu_seconds = 0;
};

class RecordingService {
 public:
  RecordingService(const Config& config, CameraSet& cameras, EventBus& bus);
  ~RecordingService();
  RecordingService(const RecordingService&) = delete;
  RecordingService& operator=(const RecordingService&) = delete;

  // False when the storage directory cannot be made (the host goes on
  // without recording; the log says why).
  bool Start();
  void Stop();

  // Motion seen by the camera (every picture that showed it).
  void Motion(const std::string& camera, std::chrono::steady_clock::time_point at);

  record::Storage* storage() { return storage_ ? storage_.get() : nullptr; }
  std::vector<RecorderStatus> status() const;

 private:
  void OnRecorderEvent(const record::RecorderEvent& e);

  const Config& config_;
  EventBus& bus_;
  std::unique_ptr<record::Storage> storage_;
  std::unique_ptr<record::RecorderPool> pool_;
  std::map<std::string, std::unique_ptr<record::CameraRecorder>> recorders_;
  std::map<std::string, RecordConfig> settings_;
  bool started_ = false;
};

}  // namespace serve
