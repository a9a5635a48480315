/*
 * Sets up and drives the UDP sockets of a multicast exchange. Both Open functions first drop any
 * socket already held, build a new one in a local UniqueFd and hand it to fd_ after the last
 * option is set, so a failed Open closes it and leaves the object empty. Receive and SendTo then
 * answer -1 until an Open succeeds. With wire tracing on, datagrams delivered or sent whole are
 * also passed to the trace.
 */
#include "platform/net/multicast_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net/adapters.h"
#include "platform/net/poll_until.h"
#include "platform/net/wire_trace.h"

namespace net {

int MulticastReceiver::Open(const in_addr& local, const in_addr& group, uint16_t port) {
  Close();
  UniqueFd owned(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!owned) return -1;
  const int fd = owned.get();
  int one = 1, zero = 0;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr = group;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  ip_mreq m{};
  m.imr_multiaddr = group;
  m.imr_interface = local;
  if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) != 0) return -1;
  if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &zero, sizeof zero) != 0) return -1;
  if (::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &one, sizeof one) != 0) return -1;
  // Zero switches off the arrival filter in Receive, since the wildcard address names no
  // particular interface.
  ifindex_ = local.s_addr == htonl(INADDR_ANY) ? 0 : InterfaceOfAddress(local);
  fd_ = std::move(owned);
  return 0;
}

int MulticastReceiver::Receive(uint8_t* buf, size_t size, int timeout_ms, size_t* len) {
  *len = 0;
  if (!fd_) return -1;
  // Fixed once, outside the loop, so that interruptions and datagrams dropped by the filter do not
  // restart the time-out.
  const Deadline deadline = Deadline::AfterMs(timeout_ms);
  for (;;) {
    pollfd p{fd_.get(), POLLIN, 0};
    int r = PollUntil(&p, 1, deadline);
    if (r < 0) return -1;
    if (r == 0) return 0;
    iovec iov{buf, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    sockaddr_in src{};
    msg.msg_name = &src;
    msg.msg_namelen = sizeof src;
    // Poll can report a datagram that the kernel then discards, for instance on a bad checksum;
    // without MSG_DONTWAIT this read could then block past the deadline. The EAGAIN case below
    // goes back to polling.
    ssize_t n = ::recvmsg(fd_.get(), &msg, MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return -1;
    }
    // Stays 0 when no IP_PKTINFO message came; that differs from a non-zero ifindex_, so such a
    // datagram is dropped while filtering.
    unsigned arrived_on = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
        arrived_on = static_cast<unsigned>(reinterpret_cast<in_pktinfo*>(CMSG_DATA(c))->ipi_ifindex);
    if (ifindex_ != 0 && arrived_on != ifindex_) continue;  // another interface's traffic
    *len = static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size;
    if (WireTraceOn()) TraceReceived(PeerText(src), {buf, *len});
    return 1;
  }
}

void MulticastReceiver::Close() { fd_.reset(); }

int MulticastSender::Open(const in_addr& local) {
  Close();
  UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!fd) return -1;
  // A TTL of 1 keeps the datagrams on the local network: routers do not forward them.
  int zero = 0, ttl = 1;
  if (::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof local) != 0 ||
      ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_LOOP, &zero, sizeof zero) != 0 ||
      ::setsockopt(fd.get(), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) != 0)
    return -1;
  fd_ = std::move(fd);
  return 0;
}

int MulticastSender::SendTo(const in_addr& group, uint16_t port, const void* data, size_t len) {
  if (!fd_) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr = group;
  ssize_t n = ::sendto(fd_.get(), data, len, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (n != static_cast<ssize_t>(len)) return -1;
  if (WireTraceOn()) TraceSent(PeerText(a), {static_cast<const uint8_t*>(data), len});
  return 0;
}

void MulticastSender::Close() { fd_.reset(); }

}  // namespace net
