// The record of the requests a simulated camera received, byte for byte,
// so tests can assert on the exact wire bytes a client sent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace camsim {

struct Recorded {
  std::string listener;     // "http" or "tcp"
  uint64_t connection = 0;  // 1, 2, ... in accept order on that camera
  uint64_t sequence = 0;    // 1, 2, ... across all connections of the camera
  std::chrono::system_clock::time_point at;
  std::string bytes;  // exactly what arrived: an HTTP request with its body, or one TCP message
  // HTTP only (empty otherwise): parsed for convenience.
  std::string method;  // "GET", "POST"
  std::string target;  // "/IOCONTROL.CGI?CGIQUaere=Reset"
};

// Thread-safe, with a wait. Keeps the latest `capacity` requests, so a
// camera that runs for days (or serves an unpaced TCP viewer thousands of
// requests a second) holds a bounded record; tests read far fewer.
class RequestLog {
 public:
  static constexpr size_t kDefaultCapacity = 10000;
  explicit RequestLog(size_t capacity = kDefaultCapacity) : capacity_(capacity ? capacity : 1) {}

  void Add(Recorded r);
  // The requests kept, oldest first.
  std::vector<Recorded> All() const;
  // True once at least n requests were recorded since the last Clear (kept
  // or not); false after the time-out.
  bool WaitFor(size_t n, std::chrono::milliseconds timeout) const;
  void Clear();

 private:
  const size_t capacity_;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::deque<Recorded> items_;
  uint64_t added_ = 0;  // since the last Clear
  uint64_t next_sequence_ = 1;
};

}  // namespace camsim
