/*
 * Connects, reads, writes and closes one TCP connection whose descriptor lives in fd_, with -1
 * meaning none. Connect does all its work on a local UniqueFd and publishes the descriptor as its
 * last step, so the other methods see either no connection or a finished one. Waits for data go
 * through WaitReadable and the deadline helpers, while reads and writes without MSG_DONTWAIT rest
 * on the socket time-outs set at the end of Connect. The receive methods differ in what ends them:
 * silence, a byte count or a single read.
 */
#include "platform/net/socket_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/net/poll_until.h"
#include "platform/net/resolver.h"
#include "platform/net/unique_fd.h"

namespace net {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// 30000 ms splits into 30 s and 0 µs. When a time-out expires, recv or send fails with EAGAIN,
// which ReceiveOnce reports as 0 and SendBlock as a short count.
void SetIoTimeouts(int fd) {
  timeval tv{};
  tv.tv_sec = SocketClient::kIoTimeoutMs / 1000;
  tv.tv_usec = (SocketClient::kIoTimeoutMs % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// ETIMEDOUT from the system's own connect limit gets the same kind as a passed deadline in
// Connect.
ConnectError FromErrno(int e) {
  return {e == ECONNREFUSED ? ConnectError::kRefused
          : e == ETIMEDOUT  ? ConnectError::kTimedOut
                            : ConnectError::kOther,
          e};
}

}  // namespace

SocketClient::~SocketClient() { Close(); }

int SocketClient::Connect(int port, std::string_view address, int timeout_s, int cancel_fd) {
  Close();
  connect_error_ = {};
  // Callers build the ConnectError from errno before this returns, hence before the UniqueFd
  // closes the socket and can change errno.
  auto fail = [this](ConnectError e) {
    connect_error_ = e;
    return -1;
  };
  if (port < 0 || port > 65535) return fail({ConnectError::kBadPort, EINVAL});
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  if (!ResolveIPv4(address, &sa.sin_addr)) return fail({ConnectError::kUnresolved, 0});

  UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fail(FromErrno(errno));
  if (timeout_s < 0 && cancel_fd < 0) {
    // The system's own connect time-out.
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return fail(FromErrno(errno));
  } else {
    // Non-blocking for the connect alone, so that the wait can happen in poll() with a deadline
    // and the cancel descriptor.
    int flags = fcntl(fd.get(), F_GETFL, 0);
    fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
    if (connect(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      if (errno != EINPROGRESS) return fail(FromErrno(errno));
      pollfd p[2] = {{fd.get(), POLLOUT, 0}, {cancel_fd, POLLIN, 0}};
      const nfds_t count = cancel_fd >= 0 ? 2 : 1;
      // A negative time-out with a cancel descriptor waits until cancelled
      // or until the system gives up on the connect.
      Deadline deadline = timeout_s < 0 ? Deadline::Never() : Deadline::AfterMs(int64_t(timeout_s) * 1000);
      int n = PollUntil(p, count, deadline);
      if (n < 0) return fail(FromErrno(errno));
      if (n == 0) return fail({ConnectError::kTimedOut, ETIMEDOUT});
      // Tested before the connect result, so a cancel wins when both descriptors are ready at
      // once.
      if (count == 2 && p[1].revents != 0) return fail({ConnectError::kCancelled, ECANCELED});
      int err = 0;
      socklen_t len = sizeof err;
      // A writable socket only means the connect has ended; SO_ERROR tells whether it succeeded.
      if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) return fail(FromErrno(errno));
      if (err != 0) return fail(FromErrno(err));
    }
    // ReceiveExact, ReceiveOnce and SendBlock need a blocking socket: on a non-blocking one a
    // short pause would look like a time-out.
    fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  }
  // Set after connecting, because on Linux the send time-out also limits a blocking connect and
  // would replace the system's own limit.
  SetIoTimeouts(fd.get());
  fd_ = fd.release();
  return 0;
}

// Hang-ups and errors count as readable too, so a true result can still be followed by a recv of 0
// or -1. Without a connection it is false at once.
bool SocketClient::WaitReadable(int timeout_ms) const {
  return ReadableBefore(fd_, Deadline::AfterMs(timeout_ms));
}

bool SocketClient::IsDataWaiting() const { return WaitReadable(0); }

void SocketClient::ClearReceiveBuffer() {
  uint8_t scrap[256];
  while (WaitReadable(0)) {
    ssize_t n = recv(fd_, scrap, sizeof scrap, MSG_DONTWAIT);
    // A closed connection stays readable, so the loop would never end without this break.
    if (n <= 0) break;  // closed or error: nothing more will come
  }
}

// All or nothing for the caller: after a partial send the result is -1, although some bytes may
// have left.
int SocketClient::Send(std::string_view text) {
  if (fd_ < 0) return -1;
  if (text.empty()) return 0;
  size_t sent = SendBlock(text.data(), text.size());
  return sent == text.size() ? static_cast<int>(sent) : -1;
}

size_t SocketClient::SendBlock(const void* data, size_t count) {
  if (fd_ < 0) return 0;
  const auto* p = static_cast<const uint8_t*>(data);
  size_t sent = 0;
  while (sent < count) {
    // MSG_NOSIGNAL makes a closed peer show up as an EPIPE error instead of a SIGPIPE that would
    // end the process.
    ssize_t n = ::send(fd_, p + sent, count - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  return sent;
}

size_t SocketClient::ReceiveUntilQuiet(uint8_t* buf, size_t size, int idle_limit_100ms, int first_wait_s) {
  if (fd_ < 0 || size == 0) return 0;
  // The first byte: awaited up to first_wait_s seconds.
  auto start = Clock::now();
  const int64_t first_wait_ms = static_cast<int64_t>(first_wait_s) * 1000;
  // The clock is looked at after each empty 100 ms wait, so a first_wait_s of 0 still gives the
  // peer about 100 ms.
  while (!WaitReadable(100)) {
    if (MsSince(start) > first_wait_ms) return 0;
  }

  const int64_t idle_ms = static_cast<int64_t>(idle_limit_100ms) * 100;
  auto last_seen = Clock::now();
  size_t have = 0;
  int empty_reads = 0;
  while (have < size) {
    // Wait for data a step of 100 ms at a time, so that a peer that keeps the
    // connection open and quiet ends the receive at the idle limit.
    bool waiting = WaitReadable(0) || WaitReadable(100);
    if (!waiting) {
      if (MsSince(last_seen) > idle_ms) break;
      continue;
    }
    // Refreshed by empty reads as well, so a closed peer is normally caught by the count of three
    // rather than by the idle limit.
    last_seen = Clock::now();
    ssize_t n = recv(fd_, buf + have, size - have, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      break;
    }
    if (n == 0) {
      // The peer closed: three empty reads 100 ms apart end the receive.
      if (++empty_reads >= 3) break;
      SleepMs(100);
    } else {
      empty_reads = 0;
      have += static_cast<size_t>(n);
    }
    // Matters for tiny limits: with an idle limit of 0, the 100 ms sleep after the first empty
    // read already ends the receive.
    if (MsSince(last_seen) > idle_ms) break;
  }
  return have;
}

size_t SocketClient::ReceiveExact(uint8_t* buf, size_t count, int wait_s) {
  if (fd_ < 0) return 0;
  size_t have = 0;
  // An interrupted read also uses up one of the permitted reads, as continue still runs ++reads.
  for (int reads = 0; have < count && reads < kMaxExactReads; ++reads) {
    if (wait_s > 0 && !WaitReadable(wait_s * 1000)) break;
    ssize_t n = recv(fd_, buf + have, count - have, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // error, 30 s without data, or closed: no more will come
    have += static_cast<size_t>(n);
  }
  return have;
}

int SocketClient::ReceiveOnce(uint8_t* buf, size_t size, int wait_s) {
  if (fd_ < 0) return -1;
  if (wait_s > 0 && !WaitReadable(wait_s * 1000)) return 0;
  for (;;) {
    ssize_t n = recv(fd_, buf, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // The socket time-out gives 0, the same as a close; IsConnected can tell the two apart.
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    return static_cast<int>(n);
  }
}

bool SocketClient::IsConnected() const {
  // Loaded once, so that the poll and the peek use the same descriptor number even if another
  // thread changes fd_ in between.
  const int fd = fd_.load();
  if (fd < 0) return false;
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  if (poll(&p, 1, 0) < 0) return false;
  // POLLRDHUP makes this false as soon as the peer has shut its sending side, even with data still
  // unread.
  if (p.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL)) return false;
  if (p.revents & POLLIN) {
    uint8_t b;
    // MSG_PEEK leaves the byte in place for the next real read.
    ssize_t n = recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return false;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
  }
  return true;
}

void SocketClient::Close() {
  // The exchange lets one caller take the descriptor, so it is not closed twice.
  int fd = fd_.exchange(-1);
  if (fd < 0) return;
  shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

void SocketClient::CloseAfterLastWords(int wait_ms) {
  const int fd = fd_.load();
  if (fd < 0) return;
  // Ends our side after the data already queued, while the receiving side stays open for the loop
  // below.
  shutdown(fd, SHUT_WR);
  const Deadline deadline = Deadline::AfterMs(wait_ms);
  char drop[4096];
  while (ReadableBefore(fd, deadline)) {
    const ssize_t n = recv(fd, drop, sizeof drop, 0);
    if (n == 0 || (n < 0 && errno != EINTR)) break;  // the peer has closed, or the connection failed
  }
  Close();
}

bool SocketClient::IsAddress(std::string_view text) {
  std::string s(text);
  if (s.find('\0') != std::string::npos) return false;
  in_addr a;
  return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

bool SocketClient::AddressFromName(std::string_view name, char* out, size_t size) {
  in_addr a;
  if (!out || size == 0 || !ResolveIPv4(name, &a)) return false;
  char text[INET_ADDRSTRLEN];
  if (!inet_ntop(AF_INET, &a, text, sizeof text)) return false;
  size_t len = std::strlen(text);
  if (len + 1 > size) return false;
  std::memcpy(out, text, len + 1);
  return true;
}

}  // namespace net
