/*
 * Implements a UDP socket that is bound but not connected, with its target kept beside the
 * descriptor. Create resolves and binds; Send passes the stored target to each sendto, and both
 * receive methods share ReceiveFrom, which polls against one deadline and filters senders on
 * request. Lengths travel both ways through the len reference, so callers must set it again before
 * each call.
 */
#include "platform/net/datagram_socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/net/poll_until.h"
#include "platform/net/resolver.h"
#include "platform/net/wire_trace.h"

namespace net {

namespace {
constexpr int kFailure = -1;
// Kept apart from 1, which reports a datagram larger than the buffer.
constexpr int kTimedOut = 2;
}  // namespace

int DatagramSocket::Create(uint16_t local_port, uint16_t remote_port, const std::string& remote_address,
                           const std::string& local_address) {
  Close();
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(remote_port);
  if (!ResolveIPv4(remote_address, &target.sin_addr)) return kFailure;

  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(local_port);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!local_address.empty() && inet_pton(AF_INET, local_address.c_str(), &local.sin_addr) != 1)
    return kFailure;

  UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return kFailure;
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return kFailure;
  // The members change only once the bind has succeeded. After any earlier failure the object is
  // closed, because Close ran first, and the local UniqueFd releases a half-made socket.
  fd_ = std::move(fd);
  target_ = target;
  return 0;
}

int DatagramSocket::SetSockOpt(int option, int32_t value) {
  if (!fd_) return kFailure;
  int name;
  switch (option) {
    case kOptBroadcast:
      name = SO_BROADCAST;
      break;
    case kOptReuseAddr:
      name = SO_REUSEADDR;
      break;
    default:
      return kFailure;
  }
  int v = value;
  return ::setsockopt(fd_.get(), SOL_SOCKET, name, &v, sizeof v) == 0 ? 0 : kFailure;
}

int DatagramSocket::Send(const void* data, int& len) {
  if (!fd_ || len < 0) {
    len = 0;
    return kFailure;
  }
  ssize_t n;
  do {
    n = ::sendto(fd_.get(), data, static_cast<size_t>(len), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&target_), sizeof target_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    len = 0;
    return kFailure;
  }
  len = static_cast<int>(n);
  if (WireTraceOn()) TraceSent(PeerText(target_), {static_cast<const uint8_t*>(data), size_t(n)});
  return 0;
}

int DatagramSocket::Receive(void* buf, int& len, int timeout_seconds, sockaddr_in* from) {
  return ReceiveFrom(buf, len, timeout_seconds, from, false);
}

int DatagramSocket::ReceiveFromTarget(void* buf, int& len, int timeout_seconds) {
  return ReceiveFrom(buf, len, timeout_seconds, nullptr, true);
}

int DatagramSocket::ReceiveFrom(void* buf, int& len, int timeout_seconds, sockaddr_in* from,
                                bool target_only) {
  // len comes in as the buffer's size and goes out as the count, so it is saved before being
  // zeroed; each failure and timeout below then reports 0.
  const int size = len;
  len = 0;
  if (!fd_ || size < 0) return kFailure;
  // Fixed once, outside the loop, so that interrupted reads and passed-over datagrams use up the
  // same wait instead of starting a new one.
  const Deadline deadline = Deadline::AfterMs(int64_t(timeout_seconds) * 1000, *clock_);
  for (;;) {
    pollfd p{fd_.get(), POLLIN, 0};
    int r = PollUntil(&p, 1, deadline);
    if (r < 0) return kFailure;
    if (r == 0) return kTimedOut;
    sockaddr_in src{};
    socklen_t srclen = sizeof src;
    // MSG_TRUNC makes recvfrom report the datagram's full length, so a
    // datagram larger than the buffer is told apart.
    ssize_t n = ::recvfrom(fd_.get(), buf, static_cast<size_t>(size), MSG_TRUNC | MSG_DONTWAIT,
                           reinterpret_cast<sockaddr*>(&src), &srclen);
    if (n < 0) {
      // Poll can report a datagram that is gone by the time of the read, for instance one dropped
      // for a bad checksum. MSG_DONTWAIT turns that into EAGAIN, and the loop polls again rather
      // than blocking past the deadline.
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return kFailure;
    }
    // Only the address is compared, so an answer from another port of the target is accepted. The
    // datagram passed over has already been taken off the queue.
    if (target_only && src.sin_addr.s_addr != target_.sin_addr.s_addr) continue;
    if (from) *from = src;
    if (WireTraceOn())
      TraceReceived(PeerText(src), {static_cast<const uint8_t*>(buf), size_t(std::min<ssize_t>(n, size))});
    // With a 4-byte buffer and a 10-byte datagram, n is 10, len becomes 4 and the result is 1; the
    // other 6 bytes are lost.
    if (n > size) {
      len = size;
      return 1;
    }
    len = static_cast<int>(n);
    return 0;
  }
}

void DatagramSocket::Close() { fd_.reset(); }

}  // namespace net
