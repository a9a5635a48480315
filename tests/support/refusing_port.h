// A loopback port whose connects are refused, held for the object's life: a
// socket bound to it that never listens. A port taken from a listener that
// was then closed is free for anyone, and with tests running side by side
// another test's listener may get it before the connect.
#pragma once
#include <cstdint>

namespace testsupport {

class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace testsupport
