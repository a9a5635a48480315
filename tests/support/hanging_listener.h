// A loopback port on which a connect neither succeeds nor fails: a listener
// that never accepts, with its backlog already full, so the kernel drops
// further handshakes and a client's connect waits until its own time-out.
#pragma once
#include <cstdint>
#include <vector>

namespace testsupport {

class HangingListener {
 public:
  HangingListener();
  ~HangingListener();
  HangingListener(const HangingListener&) = delete;
  HangingListener& operator=(const HangingListener&) = delete;
  uint16_t port() const { return port_; }

 private:
  int listen_fd_ = -1;
  std::vector<int> fillers_;
  uint16_t port_ = 0;
};

}  // namespace testsupport
