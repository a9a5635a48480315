/*
 * Keeps a hand-moved time and a count of reads under one mutex; each read wakes AwaitReads, so a
 * test can wait until other threads have looked at the clock.
 */
#include "platform/sys/fake_clock.h"

#include <chrono>

namespace sys {

uint32_t FakeClock::TickCount() {
  std::lock_guard<std::mutex> lock(mu_);
  ++reads_;
  read_.notify_all();
  return start_ms_ + uint32_t(us_ / 1000);
}

int64_t FakeClock::PerformanceCounter() {
  std::lock_guard<std::mutex> lock(mu_);
  ++reads_;
  read_.notify_all();
  return int64_t(start_ms_) * 1000 + us_;
}

void FakeClock::AdvanceUs(int64_t us) {
  std::lock_guard<std::mutex> lock(mu_);
  us_ += us;
}

uint64_t FakeClock::Mark() {
  std::lock_guard<std::mutex> lock(mu_);
  return reads_;
}

bool FakeClock::AwaitReads(uint64_t mark, uint64_t n, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  // Compares with the running total, so reads made between Mark and this call count too.
  return read_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return reads_ >= mark + n; });
}

}  // namespace sys
