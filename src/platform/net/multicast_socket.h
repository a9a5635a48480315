// The two sockets of one multicast exchange on one local interface.
//
// Linux hands a multicast datagram only to sockets bound to the wildcard or
// to the group address, never to one bound to a unicast address. So the
// receiver binds the group address and port (with SO_REUSEADDR, so several
// receivers and a camera on the same host can share the port), joins the
// group on the interface of the local address, and keeps only datagrams
// that arrived on that interface (IP_PKTINFO). The sender leaves through the
// same interface (IP_MULTICAST_IF) with that address as its source. Both have
// multicast loop-back off.
//
// One object per operation, one thread. The destructor closes.
#pragma once
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

#include "platform/net/unique_fd.h"

namespace net {

class MulticastReceiver {
 public:
  MulticastReceiver() = default;
  MulticastReceiver(const MulticastReceiver&) = delete;
  MulticastReceiver& operator=(const MulticastReceiver&) = delete;
  ~MulticastReceiver() { Close(); }

  // local: the address whose interface joins (INADDR_ANY: the default
  // interface, no arrival filter). 0 on success.
  int Open(const in_addr& local, const in_addr& group, uint16_t port);

  // Waits up to timeout_ms for a datagram that arrived on the interface.
  // 1: one arrived, at most size bytes of it are in buf and *len holds their
  // count; 0: none in time; -1: error. Datagrams from other interfaces are
  // dropped unseen.
  int Receive(uint8_t* buf, size_t size, int timeout_ms, size_t* len);

  void Close();
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
  unsigned ifindex_ = 0;
};

class MulticastSender {
 public:
  MulticastSender() = default;
  MulticastSender(const MulticastSender&) = delete;
  MulticastSender& operator=(const MulticastSender&) = delete;
  ~MulticastSender() { Close(); }

  // Sends through the interface of `local` (INADDR_ANY: the default one).
  int Open(const in_addr& local);
  // 0 when the whole datagram was sent.
  int SendTo(const in_addr& group, uint16_t port, const void* data, size_t len);
  void Close();

 private:
  UniqueFd fd_;
};

}  // namespace net
