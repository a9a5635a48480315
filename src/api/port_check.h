// PortCheck: one connect to the camera's own port, made beside the probe.
// Open wants a TCP-mode camera to take a connection on its port; when the
// host text names no port, the probe tries the web port and the camera's
// port is another one, so a host that answers neither would cost two
// connect limits one after the other. Made side by side they cost one.
//
// Threads: the connect runs on a thread of its own from construction until
// Wait() or the destructor, which cancels a connect still under way. The
// connection is closed as soon as it is made: only its outcome is kept.
#pragma once
#include <thread>

#include "platform/net/unique_fd.h"
#include "state/failure.h"
#include "transport/target.h"

namespace tavik::internal {

class PortCheck {
 public:
  // Starts connecting to the target's own port, directly, within timeout_s.
  PortCheck(transport::Target target, int timeout_s);
  ~PortCheck();
  PortCheck(const PortCheck&) = delete;
  PortCheck& operator=(const PortCheck&) = delete;

  // Waits for the connect: no cause (kNone) when the port took it.
  session::Failure Wait();

 private:
  net::UniqueFd cancel_;  // an eventfd: readable once the check is called off
  session::Failure failure_;
  std::thread thread_;
};

}  // namespace tavik::internal
