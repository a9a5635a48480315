// RecorderPool: the threads that run the cameras' recorders. Each recorder
// belongs to one of them, which gives it a turn every kTurn (the pictures
// that came meanwhile, then its timing rules), or at once when it asks. One
// thread wakes for many cameras: a wake-up costs more CPU than writing a
// camera's pictures of that half second does.
//
// Threads: Add, Remove and Wake from any thread, never from a turn. Remove
// returns once the recorder's turn is not running and will not run again.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace record {

class CameraRecorder;

class RecorderPool {
 public:
  static constexpr std::chrono::milliseconds kTurn{500};

  // `threads` 0: one for every two processors, at least one.
  explicit RecorderPool(size_t threads = 0);
  ~RecorderPool();
  RecorderPool(const RecorderPool&) = delete;
  RecorderPool& operator=(const RecorderPool&) = delete;

  void Add(CameraRecorder* recorder);
  void Remove(CameraRecorder* recorder);
  void Wake(CameraRecorder* recorder);

 private:
  struct Worker {
    std::mutex mu;       // the list and the flags
    std::mutex turn_mu;  // held while the turns run
    std::condition_variable cv;
    std::vector<CameraRecorder*> recorders;
    bool woken = false, stop = false;
    std::thread thread;
  };
  void Run(Worker& w);
  Worker* Find(CameraRecorder* recorder);

  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace record
