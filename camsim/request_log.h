// The record of every request a simulated camera received, byte for byte,
// so tests can assert on the exact wire bytes a client sent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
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

// Thread-safe append-only list with a wait.
class RequestLog {
 public:
  void Add(Recorded r);
  std::vector<Recorded> All() const;
  // True once at least n requests are recorded; false after the time-out.
  bool WaitFor(size_t n, std::chrono::milliseconds timeout) const;
  void Clear();

 private:
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<Recorded> items_;
  uint64_t next_sequence_ = 1;
};

}  // namespace camsim
