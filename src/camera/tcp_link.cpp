/*
 * Passes sends and reads to the socket client and traces the bytes that moved.
 */
#include "camera/tcp_link.h"

#include <cerrno>

#include "platform/net/wire_trace.h"

namespace camera {

bool SocketLink::Send(std::span<const uint8_t> bytes) {
  if (c_.SendBlock(bytes.data(), bytes.size()) != bytes.size()) {
    // Saved at once, before another call can change errno.
    send_errno_ = errno;
    return false;
  }
  net::TraceSent(peer_, bytes);
  return true;
}

size_t SocketLink::ReceiveExact(std::span<uint8_t> out, int wait_s) {
  const size_t got = c_.ReceiveExact(out.data(), out.size(), wait_s);
  if (got) net::TraceReceived(peer_, out.first(got));
  return got;
}

int SocketLink::ReceiveOnce(std::span<uint8_t> out, int wait_s) {
  const int got = c_.ReceiveOnce(out.data(), out.size(), wait_s);
  // Tested as above zero because -1 cast to size_t would be a huge length.
  if (got > 0) net::TraceReceived(peer_, out.first(size_t(got)));
  return got;
}

}  // namespace camera
