// One thread that runs jobs one after the other, for work that blocks for
// seconds and must not run on the HTTP threads (LAN searches). At most
// `max_queued` jobs wait; Stop() drops those and joins.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace serve {

class SerialWorker {
 public:
  explicit SerialWorker(size_t max_queued = 1);
  ~SerialWorker() { Stop(); }
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // False (the job dropped) when the queue is full or the worker stopped.
  bool Post(std::function<void()> job);
  void Stop();

 private:
  void Loop();
  size_t max_queued_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace serve
