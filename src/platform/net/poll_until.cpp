#include "platform/net/poll_until.h"

#include <cerrno>
#include <climits>

namespace net {

int Deadline::PollTimeoutMs() const {
  if (never()) return -1;
  auto left = at_ - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

int PollUntil(pollfd* fds, nfds_t count, Deadline deadline) {
  for (;;) {
    int n = ::poll(fds, count, deadline.PollTimeoutMs());
    if (n >= 0 || errno != EINTR) return n;
  }
}

bool ReadableBefore(int fd, Deadline deadline) {
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return PollUntil(&p, 1, deadline) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace net
