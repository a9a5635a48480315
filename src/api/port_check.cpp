/*
 * Runs one cancellable connect on its own thread and hands its failure record to whoever waits.
 * The thread writes the record and readers join first, so no lock is needed.
 */
#include "api/port_check.h"

#include <sys/eventfd.h>

#include <cstdint>
#include <utility>

#include "platform/net/socket_client.h"
#include "transport/connect.h"

namespace tavik::internal {

PortCheck::PortCheck(transport::Target target, int timeout_s)
    : cancel_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  thread_ = std::thread([this, target = std::move(target), timeout_s] {
    net::SocketClient link;
    transport::Connected c =
        transport::Connect(link, target, transport::Route::kDirect, timeout_s, cancel_.get());
    failure_ = std::move(c.failure);
  });
}

PortCheck::~PortCheck() {
  if (!thread_.joinable()) return;
  const uint64_t one = 1;
  // Wakes a connect waiting on the eventfd, so the join need not sit out the timeout.
  if (cancel_) (void)!write(cancel_.get(), &one, sizeof one);
  thread_.join();
}

session::Failure PortCheck::Wait() {
  if (thread_.joinable()) thread_.join();
  return failure_;
}

}  // namespace tavik::internal
