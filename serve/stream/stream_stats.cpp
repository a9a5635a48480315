/*
 * Counts each latency in one bucket with relaxed atomic adds; the cumulative figures are summed on
 * reading.
 */
#include "serve/stream/stream_stats.h"

namespace serve {

void LatencyHistogram::Record(std::chrono::nanoseconds latency) {
  double s = double(latency.count()) * 1e-9;
  // 2.2 ms passes three bounds and lands in bucket 3; anything over 1 s lands in 13, the last.
  size_t i = 0;
  while (i < kBounds.size() && s > kBounds[i]) ++i;
  buckets_[i].fetch_add(1, std::memory_order_relaxed);
  count_.fetch_add(1, std::memory_order_relaxed);
  sum_ns_.fetch_add(uint64_t(latency.count() < 0 ? 0 : latency.count()), std::memory_order_relaxed);
}

uint64_t LatencyHistogram::CountAtOrBelow(size_t i) const {
  uint64_t n = 0;
  for (size_t k = 0; k <= i && k < buckets_.size(); ++k) n += buckets_[k].load(std::memory_order_relaxed);
  return n;
}

}  // namespace serve
