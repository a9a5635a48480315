// FakeClock: a Clock for tests whose time moves only when the test moves it,
// so a timing rule is tested at its boundary without waiting for it. The
// tick count and the counter (microseconds) advance together.
//
// Code waiting on it (a sleep, a socket wait, the stream's silence limit)
// reads it again every few real milliseconds. A test that must know the code
// has seen a new time waits for more reads: Mark() before moving the clock,
// then AwaitReads(mark, n).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/sys/clock.h"

namespace sys {

class FakeClock final : public Clock {
 public:
  // The first tick count (not 0, so "never" and "now" differ in tests).
  explicit FakeClock(uint32_t start_ms = 1000000) : start_ms_(start_ms) {}

  uint32_t TickCount() override;
  int64_t PerformanceCounter() override;
  int64_t PerformanceFrequency() override { return 1000000; }
  int RealWaitMs(int64_t left_ms) override { return left_ms <= 0 ? 0 : kSliceMs; }

  void AdvanceMs(int64_t ms) { AdvanceUs(ms * 1000); }
  void AdvanceUs(int64_t us);

  // The number of reads so far; AwaitReads waits (at most timeout_ms of real
  // time) until there have been n more than `mark`.
  uint64_t Mark();
  bool AwaitReads(uint64_t mark, uint64_t n, int timeout_ms = 10000);

  static constexpr int kSliceMs = 2;

 private:
  const uint32_t start_ms_;
  std::mutex mu_;
  std::condition_variable read_;
  int64_t us_ = 0;      // guarded by mu_
  uint64_t reads_ = 0;  // guarded by mu_
};

}  // namespace sys
