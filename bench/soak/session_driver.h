// One soak session: a tavik::Camera on a thread of its own that plays a
// farm camera, records it in files of up to 30 s, takes a snapshot every
// 5 s, switches an output and reads the real-time data every 7 s, and every
// 40 s changes its target to the pair's other camera (every other time
// probing it first; when the probe fails, with the kind given), starting a
// new file.
#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "camera_farm.h"

namespace soak {

struct RecordedFile {
  std::filesystem::path path;
  uint64_t frames_written = 0;  // as the Camera reported them
};

struct SessionResult {
  uint64_t received = 0, shown = 0, reconnects = 0;
  int opens = 0, opens_failed = 0;
  int snapshots = 0, snapshots_failed = 0;
  int io_calls = 0, io_failed = 0;
  int recordings = 0, recordings_failed = 0;
  std::vector<RecordedFile> files;
};

class SessionDriver {
 public:
  using Clock = std::chrono::steady_clock;
  SessionDriver(const bench::FarmCamera& camera, std::filesystem::path dir, Clock::time_point until);
  ~SessionDriver() { Join(); }
  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // Once joined.
  const SessionResult& result() const { return result_; }

 private:
  void Run();
  const bench::FarmCamera camera_;
  const std::filesystem::path dir_;
  const Clock::time_point until_;
  std::atomic<uint64_t> shown_{0};
  SessionResult result_;
  std::thread thread_;
};

}  // namespace soak
