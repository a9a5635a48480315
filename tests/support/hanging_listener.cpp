/*
 * Binds a listener that is never accepted from and fills its queue with the constructor's own
 * connects, whose sockets stay open until the destructor so that the queue stays full.
 */
#include "support/hanging_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace testsupport {

HangingListener::HangingListener(const char* address, uint16_t port) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (inet_pton(AF_INET, address, &sa.sin_addr) != 1 ||
      bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listen_fd_, 0) != 0)
    return;
  socklen_t len = sizeof sa;
  // Reads the bound address back into sa, because the connects below need the port the kernel
  // chose when port was 0.
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  // A few non-blocking connects fill the accept queue.
  for (int i = 0; i < 4; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    fillers_.push_back(fd);
  }
  // Gives the loopback handshakes time to settle, so the queue is full before a test connects.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

HangingListener::~HangingListener() {
  for (int fd : fillers_) close(fd);
  if (listen_fd_ >= 0) close(listen_fd_);
}

}  // namespace testsupport
