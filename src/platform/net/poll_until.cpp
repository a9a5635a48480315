/*
 * Turns a deadline into poll() time-outs, worked out afresh before each retry. A Deadline runs on
 * the steady clock or, when clock_ is set, on the ticks of the supplied one.
 */
#include "platform/net/poll_until.h"

#include <cerrno>
#include <climits>

namespace net {

Deadline Deadline::AfterMs(int64_t ms, sys::Clock& clock) {
  if (&clock == &sys::RealClock()) return AfterMs(ms);
  Deadline d(Clock::time_point{});
  d.clock_ = &clock;
  d.start_tick_ = clock.TickCount();
  d.ms_ = ms < 0 ? 0 : ms;
  return d;
}

bool Deadline::passed() const {
  // The unsigned difference survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 gives 32
  // elapsed.
  if (clock_) return int64_t(uint32_t(clock_->TickCount() - start_tick_)) >= ms_;
  return !never() && Clock::now() >= at_;
}

int Deadline::PollTimeoutMs() const {
  if (clock_) return clock_->RealWaitMs(ms_ - int64_t(uint32_t(clock_->TickCount() - start_tick_)));
  if (never()) return -1;
  auto left = at_ - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  // A wait cut to INT_MAX still ends on time: PollUntil sees the deadline has not passed and polls
  // again.
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

int PollUntil(pollfd* fds, nfds_t count, Deadline deadline) {
  for (;;) {
    int n = ::poll(fds, count, deadline.PollTimeoutMs());
    if (n == 0 && !deadline.passed()) continue;  // a slice of a fake clock's wait
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool ReadableBefore(int fd, Deadline deadline) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return PollUntil(&p, 1, deadline) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace net
