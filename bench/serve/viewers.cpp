/*
 * Opens a number of HTTP connections to one stream and counts, per connection, the multipart
 * boundaries that arrive. The constructor connects and sends each request in turn, then starts one
 * thread that polls the connections that are to be read. That thread alone touches the tails,
 * while the counters are atomic so parts() can be called during the run. Destruction stops and
 * joins the thread before the sockets are closed.
 */
#include "viewers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace servebench {

namespace {
constexpr char kPartStart[] = "--tavikframe\r\n";
}

Viewers::Viewers(uint16_t port, const std::string& target, const std::string& authorization, int count,
                 int stalled)
    : stalled_(stalled), parts_(size_t(count)), tails_(size_t(count)) {
  for (int i = 0; i < count; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (i < stalled) {
      int small = 16 * 1024;
      // A small receive buffer fills soon, so the unread stream backs up to the server quickly. It
      // is set before connect because the TCP window scale is settled there.
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect");
    std::string req =
        "GET " + target + " HTTP/1.1\r\nHost: bench\r\nAuthorization: " + authorization + "\r\n\r\n";
    if (send(fd, req.data(), req.size(), 0) != ssize_t(req.size())) throw std::runtime_error("send");
    fds_.push_back(fd);
  }
  // Started last, as Loop reads fds_ without a lock.
  thread_ = std::thread([this] { Loop(); });
}

Viewers::~Viewers() {
  stop_ = true;
  thread_.join();
  for (int fd : fds_) close(fd);
}

std::vector<uint64_t> Viewers::parts() const {
  std::vector<uint64_t> out;
  for (auto& p : parts_) out.push_back(p.load());
  return out;
}

void Viewers::Loop() {
  std::vector<pollfd> polls;
  for (size_t i = size_t(stalled_); i < fds_.size(); ++i) polls.push_back({fds_[i], POLLIN, 0});
  static thread_local char buf[1 << 16];
  while (!stop_) {
    // The 50 ms timeout lets the loop see stop_ even when no data comes.
    if (poll(polls.data(), polls.size(), 50) <= 0) continue;
    for (size_t k = 0; k < polls.size(); ++k) {
      if (!(polls[k].revents & POLLIN)) continue;
      // Stalled sockets are left out of polls, so with one stalled, entry 0 is viewer 1.
      size_t i = k + size_t(stalled_);
      ssize_t n = recv(fds_[i], buf, sizeof buf, 0);
      if (n <= 0) {
        // poll skips negative descriptors, so an ended stream no longer wakes the loop; the socket
        // itself stays in fds_ for the destructor to close.
        polls[k].fd = -1;
        continue;
      }
      // Count part starts, also one split across two reads.
      std::string& tail = tails_[i];
      tail.append(buf, size_t(n));
      size_t at = 0, found = 0;
      while ((at = tail.find(kPartStart, at)) != std::string::npos) {
        ++found;
        at += sizeof kPartStart - 1;
      }
      parts_[i] += found;
      // sizeof counts the closing NUL, so this is the marker's length less one: 13 of 14 bytes.
      // That is enough to complete a marker split across reads, yet too short to hold a whole one
      // and count it twice.
      size_t keep = sizeof kPartStart - 2;
      tail.erase(0, tail.size() > keep ? tail.size() - keep : 0);
    }
  }
}

}  // namespace servebench
