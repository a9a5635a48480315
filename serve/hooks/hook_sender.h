// HookSender: web hooks. Post queues an event's JSON for every hook that
// wants its kind and returns at once; one thread of the sender posts them
// with libcurl's multi interface, all hooks at the same time, each POST with
// its time-out. A failed POST (no connection, time-out, an answer of 5xx or
// 429) is tried again after 1 s, 2 s, 4 s ... up to the hook's retries; the
// queue holds at most kMaxQueued events, and when it is full the oldest is
// dropped. So a hook that does not answer costs the service nothing but its
// own queue, and never stalls a camera or the other hooks.
//
// Only http and https are spoken; redirects are not followed; https
// certificates are verified. Log lines name a hook by its host and port.
//
// Threads: Post and counters from any thread. Stop joins the sender's thread
// (what is still queued is dropped).
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serve/hooks/hook_settings.h"

namespace hooks {

struct HookCounters {
  uint64_t sent = 0;     // answered 2xx
  uint64_t failed = 0;   // given up after the last retry, or refused (4xx)
  uint64_t dropped = 0;  // pushed out of a full queue
};

class HookSender {
 public:
  static constexpr size_t kMaxQueued = 256;
  static constexpr size_t kMaxInFlight = 8;

  using LogFn = std::function<void(const std::string&)>;
  HookSender(std::vector<HookSettings> hooks, LogFn log);
  ~HookSender();
  HookSender(const HookSender&) = delete;
  HookSender& operator=(const HookSender&) = delete;

  void Start();
  void Stop();
  void Post(const std::string& kind, std::string json);
  HookCounters counters() const;
  // Waits up to `timeout` until nothing is queued or in flight (for tests).
  bool WaitIdle(std::chrono::milliseconds timeout);

 private:
  struct Job {
    size_t hook;
    std::string body;
    int attempt = 0;
    std::chrono::steady_clock::time_point not_before;
  };
  void Run();

  std::vector<HookSettings> hooks_;
  LogFn log_;
  mutable std::mutex mu_;
  std::condition_variable idle_cv_;
  std::deque<Job> queue_;
  size_t in_flight_ = 0;
  HookCounters counters_;
  bool stop_ = false;
  void* multi_ = nullptr;  // CURLM*, for the wake-up
  std::thread thread_;
};

}  // namespace hooks
