// Waiting on descriptors up to a deadline: poll() again with the time that
// is left after an interruption, never past the deadline, never spinning.
#pragma once
#include <poll.h>

#include <chrono>
#include <cstdint>

#include "platform/sys/clock.h"

namespace net {

// A point in time that waits count down to; Never() waits without a limit.
class Deadline {
 public:
  using Clock = std::chrono::steady_clock;
  static Deadline After(std::chrono::milliseconds d) { return Deadline(Clock::now() + d); }
  static Deadline AfterMs(int64_t ms) { return After(std::chrono::milliseconds(ms < 0 ? 0 : ms)); }
  static Deadline Never() { return Deadline(Clock::time_point::max()); }
  // `ms` of a session's clock (sys::Clock): on the system's clock the same
  // as AfterMs(ms); on a test's fake clock the wait ends only once the test
  // has moved that clock on by `ms`.
  static Deadline AfterMs(int64_t ms, sys::Clock& clock);

  bool never() const { return at_ == Clock::time_point::max(); }
  bool passed() const;
  // What poll() takes: -1 without a limit, else the milliseconds left
  // (rounded up, so a wait does not end just short of the deadline).
  int PollTimeoutMs() const;

 private:
  explicit Deadline(Clock::time_point at) : at_(at) {}
  Clock::time_point at_;
  // Set only for a clock other than the system's: the wait counts its ticks.
  sys::Clock* clock_ = nullptr;
  uint32_t start_tick_ = 0;
  int64_t ms_ = 0;
};

// poll() on `fds` until one reports an event or the deadline passes (for a
// deadline on a fake clock, polling in short real slices meanwhile). The
// count of descriptors with events, 0 when the deadline passed, -1 on an
// error (errno set).
int PollUntil(pollfd* fds, nfds_t count, Deadline deadline);

// True when fd becomes readable (data, or the peer's close or an error
// waiting) before the deadline.
bool ReadableBefore(int fd, Deadline deadline);

}  // namespace net
