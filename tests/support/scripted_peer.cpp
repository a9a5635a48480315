/*
 * Plays one byte script per accepted TCP connection and keeps what each client sent. The
 * constructor listens and starts an acceptor thread, which adds an empty record for each
 * connection and starts a worker thread to run that connection's steps in order. Workers append to
 * the records and count finished scripts under one mutex, which the accessors also take; a
 * condition variable wakes whoever waits for that count. At shutdown a flag and a pipe reach the
 * blocked threads.
 */
#include "scripted_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

int64_t MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

}  // namespace

// The builder methods only append a step and return the same object for chaining; nothing runs
// until Serve walks the list for an accepted connection.
Script& Script::ReadUntil(std::string terminator) {
  steps_.push_back({Kind::kReadUntil, std::move(terminator), 0});
  return *this;
}
Script& Script::Read(size_t n) {
  steps_.push_back({Kind::kReadCount, {}, n});
  return *this;
}
Script& Script::ReadRequest() {
  steps_.push_back({Kind::kReadRequest, {}, 0});
  return *this;
}
Script& Script::Send(std::string bytes) {
  steps_.push_back({Kind::kSend, std::move(bytes), 0});
  return *this;
}
Script& Script::Wait(int ms) {
  steps_.push_back({Kind::kWait, {}, static_cast<size_t>(ms)});
  return *this;
}
Script& Script::Call(std::function<void()> fn) {
  steps_.push_back({Kind::kCall, {}, 0, std::move(fn)});
  return *this;
}
Script& Script::Close() {
  steps_.push_back({Kind::kClose, {}, 0});
  return *this;
}
Script& Script::StayOpen() {
  steps_.push_back({Kind::kStayOpen, {}, 0});
  return *this;
}

ScriptedPeer::ScriptedPeer(std::vector<Script> scripts, const char* address, uint16_t port)
    : scripts_(std::move(scripts)) {
  if (pipe(wake_) != 0) throw std::runtime_error("pipe");
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  // Lets a fixed port be bound again while old connections on it are still in TIME_WAIT.
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (inet_pton(AF_INET, address, &sa.sin_addr) != 1 ||
      bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(listen_fd_, 16) != 0) {
    // A constructor that throws gets no destructor call, so the descriptors are closed by hand
    // here.
    close(listen_fd_);
    close(wake_[0]);
    close(wake_[1]);
    throw std::runtime_error("cannot listen");
  }
  socklen_t len = sizeof sa;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  // Started last, since the thread uses the listening socket and the pipe at once.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

ScriptedPeer::~ScriptedPeer() {
  stopping_ = true;
  // The byte is never read out, so the pipe stays readable and wakes every thread that polls it,
  // not just the first. The flag is set before this, so a woken thread finds it true.
  if (write(wake_[1], "x", 1) < 0) {
  }
  // Only the acceptor adds to workers_, without a lock, so it must have ended before the loop
  // below walks that vector.
  acceptor_.join();
  for (auto& t : workers_) t.join();
  if (listen_fd_ >= 0) close(listen_fd_);
  close(wake_[0]);
  close(wake_[1]);
}

size_t ScriptedPeer::connections() const {
  std::lock_guard<std::mutex> lock(mu_);
  return received_.size();
}

std::string ScriptedPeer::Received(size_t i) const {
  std::lock_guard<std::mutex> lock(mu_);
  return i < received_.size() ? received_[i] : std::string();
}

bool ScriptedPeer::WaitFinished(size_t n, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return finished_ >= n; });
}

void ScriptedPeer::AcceptLoop() {
  while (!stopping_) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents) return;
    if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    size_t index;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The record is made before its worker starts, so the index is valid for the worker and
      // follows accept order. Later additions may move the strings, which is why every access to
      // them takes the lock.
      index = received_.size();
      received_.emplace_back();
    }
    workers_.emplace_back([this, index, fd] { Serve(index, fd); });
  }
}

// Reads what is there (waiting up to timeout_ms) and appends it to the record.
// False when the client closed, an error occurred, the time ran out or the
// peer is shutting down.
bool ScriptedPeer::ReadMore(size_t index, int fd, int timeout_ms) {
  pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  int n = poll(p, 2, timeout_ms);
  // Zero means the time ran out. The wake pipe is checked before the client's data, so shutdown
  // wins when both are ready.
  if (n <= 0 || p[1].revents) return false;
  char buf[4096];
  ssize_t got = recv(fd, buf, sizeof buf, 0);
  if (got <= 0) return false;
  std::lock_guard<std::mutex> lock(mu_);
  received_[index].append(buf, static_cast<size_t>(got));
  return true;
}

void ScriptedPeer::Serve(size_t index, int fd) {
  const std::vector<Script::Step> none;
  const auto& steps = index < scripts_.size() ? scripts_[index].steps() : none;
  auto record_size = [&] {
    std::lock_guard<std::mutex> lock(mu_);
    return received_[index].size();
  };
  auto record_from = [&](size_t from) {
    std::lock_guard<std::mutex> lock(mu_);
    return received_[index].substr(from);
  };
  // Reads until done(text since `from`) holds; false on close or time-out.
  auto read_until = [&](auto done) {
    // Only bytes that arrive after the step starts count: if a Read(4) took in 10 bytes at once,
    // the next read step waits for bytes beyond all 10.
    size_t from = record_size();
    auto start = Clock::now();
    while (!done(record_from(from))) {
      // The limit covers the whole step, not each read: after 4000 ms of slow input, 6000 ms are
      // left for the next poll.
      int left = ScriptedPeer::kStepTimeoutMs - static_cast<int>(MsSince(start));
      if (left <= 0 || !ReadMore(index, fd, left)) return false;
    }
    return true;
  };

  bool ok = true;
  bool stay_open = false;
  for (const auto& step : steps) {
    if (!ok || stopping_) break;
    switch (step.kind) {
      case Script::Kind::kReadUntil:
        ok = read_until([&](const std::string& s) { return s.find(step.bytes) != std::string::npos; });
        break;
      case Script::Kind::kReadCount:
        ok = read_until([&](const std::string& s) { return s.size() >= step.count; });
        break;
      case Script::Kind::kReadRequest:
        ok = read_until([](const std::string& s) {
          size_t end = s.find("\r\n\r\n");
          if (end == std::string::npos) return false;
          size_t cl = s.find("Content-Length:");
          // A match beyond the blank line belongs to the body, so the request counts as having no
          // declared length.
          if (cl == std::string::npos || cl > end) return true;
          // 15 is the length of "Content-Length:", and strtoul skips the space after it. With the
          // blank line found at offset 50 and a value of 5, the request is complete at 50 + 4 + 5
          // = 59 bytes.
          size_t body = std::strtoul(s.c_str() + cl + 15, nullptr, 10);
          return s.size() >= end + 4 + body;
        });
        break;
      case Script::Kind::kSend: {
        size_t sent = 0;
        while (sent < step.bytes.size()) {
          // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
          // to a closed connection into an error return instead of a SIGPIPE that would end the
          // test program.
          ssize_t n = send(fd, step.bytes.data() + sent, step.bytes.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<size_t>(n);
        }
        ok = sent == step.bytes.size();
        break;
      }
      case Script::Kind::kWait: {
        // Polling the wake pipe serves as a sleep that shutdown can cut short.
        pollfd p{wake_[0], POLLIN, 0};
        poll(&p, 1, static_cast<int>(step.count));
        break;
      }
      case Script::Kind::kCall:
        step.call();
        break;
      case Script::Kind::kClose:
        // Here false only ends the step loop; it does not mark a failure.
        ok = false;
        break;
      case Script::Kind::kStayOpen:
        stay_open = true;
        ok = false;
        break;
    }
  }
  if (stay_open) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Counted while the connection is still open, so WaitFinished can return before the client
      // closes.
      ++finished_;
    }
    cv_.notify_all();
    while (!stopping_ && ReadMore(index, fd, -1)) {
    }
    close(fd);
    return;
  }
  shutdown(fd, SHUT_WR);
  close(fd);
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Counted after the close, and also for a script cut short by a time-out, a client's close or
    // shutdown.
    ++finished_;
  }
  cv_.notify_all();
}

namespace {

// A socket bound to an ephemeral loopback port (never listening), and the port.
int BindEphemeral(uint16_t* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 in sa makes the kernel pick a free port, which getsockname then reads back.
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  *port = ntohs(sa.sin_port);
  return fd;
}

}  // namespace

uint16_t UnusedPort() {
  uint16_t port = 0;
  BindEphemeral(&port);  // kept open on purpose: it holds the port
  return port;
}

uint16_t FreePortForAServer() {
  uint16_t port = 0;
  close(BindEphemeral(&port));
  return port;
}

}  // namespace testsupport
