// A TCP-mode camera connection as its exchanges see it (the greeting, the
// real-time commands): a socket (SocketLink), or in tests and fuzzing bytes
// given, so the same code runs on both.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/net/socket_client.h"

namespace camera {

class TcpLink {
 public:
  virtual ~TcpLink() = default;
  // Sends all of `bytes`; false when that failed.
  virtual bool Send(std::span<const uint8_t> bytes) = 0;
  // Reads until `out` is full, waiting up to wait_s before each read; the
  // count read (short when the peer went quiet or closed).
  virtual size_t ReceiveExact(std::span<uint8_t> out, int wait_s) = 0;
  // Waits up to wait_s, then one read: the count, 0 on time-out or a closed
  // connection, -1 on error.
  virtual int ReceiveOnce(std::span<uint8_t> out, int wait_s) = 0;
};

// The link over a connected client, traced on the wire trace as `peer`.
// Used on the thread that owns the client.
class SocketLink : public TcpLink {
 public:
  SocketLink(net::SocketClient& client, std::string peer) : c_(client), peer_(std::move(peer)) {}
  bool Send(std::span<const uint8_t> bytes) override;
  size_t ReceiveExact(std::span<uint8_t> out, int wait_s) override;
  int ReceiveOnce(std::span<uint8_t> out, int wait_s) override;
  int send_errno() const { return send_errno_; }  // after a failed Send

 private:
  net::SocketClient& c_;
  const std::string peer_;
  int send_errno_ = 0;
};

}  // namespace camera
