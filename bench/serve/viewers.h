// Many stream.mjpeg viewers on one thread (poll): each counts the parts it
// reads. A stalled viewer reads nothing after its request.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace servebench {

class Viewers {
 public:
  // `count` viewers of `target` on 127.0.0.1:port; the first `stalled` of them never read.
  Viewers(uint16_t port, const std::string& target, const std::string& authorization, int count,
          int stalled = 0);
  ~Viewers();
  // Parts each viewer has read so far (stalled ones stay 0).
  std::vector<uint64_t> parts() const;

 private:
  void Loop();
  std::vector<int> fds_;
  int stalled_;
  std::vector<std::atomic<uint64_t>> parts_;
  std::vector<std::string> tails_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace servebench
