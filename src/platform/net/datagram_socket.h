// A UDP socket aimed at one remote address and port, with the result codes the
// camera datagram callers rely on (0 success, 1 datagram larger than the
// buffer, any other value failure).
//
// The socket is bound to a local port (0: any) but never connect()ed: on Linux
// a connected datagram socket drops every datagram whose source is not the
// address it is aimed at, yet cameras answer from their own address (or by
// broadcast) when the request went to 255.255.255.255. So the target is kept
// here, requests go out with sendto() and answers are taken from any sender.
//
// One object per operation, used on one thread. Closing twice is harmless;
// the destructor closes.
#pragma once
#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "platform/net/unique_fd.h"
#include "platform/sys/clock.h"

namespace net {

// Option numbers at socket level as the callers give them (the numbering of
// the original socket library), translated to the system's at SetSockOpt.
inline constexpr int kOptReuseAddr = 4;
inline constexpr int kOptBroadcast = 32;

class DatagramSocket {
 public:
  DatagramSocket() = default;
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;
  ~DatagramSocket() { Close(); }

  // The clock the receive waits count (the session's; the system's unless
  // set).
  void UseClock(sys::Clock& clock) { clock_ = &clock; }

  // Opens the socket bound to local_port (0: any) on local_address (empty:
  // any) and aims it at remote_address:remote_port. remote_address is a
  // dotted address, 255.255.255.255 or a host name (resolved, IPv4 only).
  // Returns 0 when the socket exists; any other value is failure.
  int Create(uint16_t local_port, uint16_t remote_port, const std::string& remote_address,
             const std::string& local_address = {});

  // Sets a socket-level option by the numbers above (kOptBroadcast,
  // kOptReuseAddr); 0 on success.
  int SetSockOpt(int option, int32_t value);

  // Sends len bytes to the target; len is written back with the count sent.
  // 0 on success.
  int Send(const void* data, int& len);

  // Waits up to timeout_seconds for one datagram from any sender and copies
  // at most len bytes of it into buf; len is written back with the count
  // copied. 0: a datagram arrived; 1: one arrived that was larger than the
  // buffer (its first len bytes are in buf); any other value: none in time,
  // or an error. from (optional) receives the sender's address.
  int Receive(void* buf, int& len, int timeout_seconds, sockaddr_in* from = nullptr);

  // As Receive, for a request sent to one address: datagrams from any other
  // sender are passed over, and the wait goes on to the same end. An answer
  // to such a request can only come from there; a bystander's datagram must
  // neither be taken for it nor cut the wait short.
  int ReceiveFromTarget(void* buf, int& len, int timeout_seconds);

  void Close();

  bool IsOpen() const { return bool(fd_); }
  int fd() const { return fd_.get(); }
  const sockaddr_in& target() const { return target_; }

 private:
  int ReceiveFrom(void* buf, int& len, int timeout_seconds, sockaddr_in* from, bool target_only);

  UniqueFd fd_;
  sockaddr_in target_{};
  sys::Clock* clock_ = &sys::RealClock();
};

}  // namespace net
