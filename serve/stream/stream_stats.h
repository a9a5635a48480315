// What the viewers of one camera cost and see, for the metrics: parts
// written, bytes, viewers dropped for being stuck, and how long a picture
// took from reaching the control to its last byte leaving for a viewer.
// Lock-free; written on the HTTP threads, read by the metrics.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace serve {

class LatencyHistogram {
 public:
  // Upper bounds in seconds, as the metrics text names them.
  static constexpr std::array<double, 13> kBounds = {0.0005, 0.001, 0.002, 0.003, 0.004, 0.005, 0.0075,
                                                     0.01,   0.025, 0.05,  0.1,   0.25,  1.0};
  void Record(std::chrono::nanoseconds latency);
  // Cumulative count of samples at or below kBounds[i]; i == kBounds.size(): all.
  uint64_t CountAtOrBelow(size_t i) const;
  uint64_t count() const { return count_.load(std::memory_order_relaxed); }
  double sum_seconds() const { return double(sum_ns_.load(std::memory_order_relaxed)) * 1e-9; }

 private:
  std::array<std::atomic<uint64_t>, kBounds.size() + 1> buckets_{};
  std::atomic<uint64_t> count_{0};
  std::atomic<uint64_t> sum_ns_{0};
};

struct ViewerStats {
  std::atomic<uint64_t> parts{0};    // pictures written to viewers
  std::atomic<uint64_t> bytes{0};    // bytes written to viewers
  std::atomic<uint64_t> dropped{0};  // viewers closed for being stuck
  LatencyHistogram latency;
};

}  // namespace serve
