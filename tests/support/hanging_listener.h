// A loopback port on which a connect neither succeeds nor fails: a listener
// that never accepts, with its backlog already full, so the kernel drops
// further handshakes and a client's connect waits until its own time-out.
#pragma once
#include <cstdint>
#include <vector>

namespace testsupport {

class HangingListener {
 public:
  HangingListener() : HangingListener("127.0.0.1", 0) {}
  // On a given local IPv4 address and port (0: ephemeral), e.g. a fixed
  // port inside a network namespace the test made; port() is 0 when it
  // cannot listen there.
  HangingListener(const char* address, uint16_t port);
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
