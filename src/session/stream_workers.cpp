/*
 * Starts, wakes and joins the session's threads. A wake is recorded twice, in woken_ for the
 * condition variable and in the eventfd for poll(), so it also ends a wait that begins after it.
 * Both marks stay set until StartStream clears them. ended_ turns true only in NotifyEnded, which
 * the stream body has to call.
 */
#include "session/stream_workers.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace session {

StreamWorkers::StreamWorkers() { wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

// The wake goes first so a sleeping stream thread need not be waited out; the descriptor is closed
// last because that thread may still poll it.
StreamWorkers::~StreamWorkers() {
  Wake();
  JoinStream();
  JoinOnce();
  if (wake_fd_ >= 0) close(wake_fd_);
}

void StreamWorkers::StartStream(std::function<void()> body) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    woken_ = false;
    uint64_t v;
    // One read empties an eventfd's counter; the next fails with EAGAIN and ends the loop. A wake
    // left from the last stream would otherwise cut short the new one's first wait.
    while (wake_fd_ >= 0 && read(wake_fd_, &v, sizeof v) == ssize_t(sizeof v)) {
    }
  }
  // Cleared before the thread exists, so a body that ends at once cannot have its NotifyEnded
  // overwritten.
  ended_ = false;
  stream_ = std::thread(std::move(body));
}

bool StreamWorkers::WaitEnded(int timeout_ms) {
  if (!stream_.joinable()) return true;
  return WaitFor(timeout_ms, [this] { return ended_.load(); });
}

// done() runs with mu_ held, so it must not call Wake or a Notify method.
bool StreamWorkers::WaitFor(int timeout_ms, const std::function<bool()>& done) {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), done);
}

void StreamWorkers::JoinStream() {
  if (stream_.joinable()) stream_.join();
}

void StreamWorkers::Wake() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    woken_ = true;
  }
  cv_.notify_all();
  uint64_t one = 1;
  if (wake_fd_ >= 0) (void)!write(wake_fd_, &one, sizeof one);
}

bool StreamWorkers::Sleep(sys::Clock& clock, uint32_t ms) {
  const uint32_t start = clock.TickCount();
  std::unique_lock<std::mutex> lock(mu_);
  // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  for (uint32_t passed; (passed = clock.TickCount() - start) < ms;) {
    const auto slice = std::chrono::milliseconds(clock.RealWaitMs(int64_t(ms) - passed));
    if (cv_.wait_for(lock, slice, [this] { return woken_; })) return false;
  }
  return !woken_;
}

StreamWorkers::Ready StreamWorkers::WaitReadable(sys::Clock& clock, int fd, int timeout_ms) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  const uint32_t start = clock.TickCount();
  for (;;) {
    const int64_t left = int64_t(timeout_ms) - int64_t(uint32_t(clock.TickCount() - start));
    int n = poll(fds, 2, clock.RealWaitMs(left));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Ready::kReadable;  // an error shows on the read
    if (n == 0) {
      if (left <= 0 || uint32_t(clock.TickCount() - start) >= uint32_t(timeout_ms)) return Ready::kTimeout;
      continue;
    }
    // Tested before the socket, so a stop wins even while picture data keeps arriving.
    if (fds[1].revents) return Ready::kWoken;
    return Ready::kReadable;
  }
}

// The empty lock lets a waiter that has just tested its condition fall asleep first; without it
// the notification could be lost.
void StreamWorkers::NotifyStopped() {
  { std::lock_guard<std::mutex> lock(mu_); }
  cv_.notify_all();
}

void StreamWorkers::NotifyEnded() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ended_ = true;
  }
  cv_.notify_all();
}

void StreamWorkers::StartOnce(std::function<void()> body) {
  JoinOnce();
  once_ = std::thread(std::move(body));
}

void StreamWorkers::JoinOnce() {
  if (once_.joinable()) once_.join();
}

}  // namespace session
