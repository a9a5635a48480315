/*
 * Runs blocking handlers on their own threads while keeping each of them stoppable. Connection
 * polls its socket together with the server's stop eventfd, and once it sees a stop, an error or a
 * close it sets closed_, after which reads and sends fail at once. In TcpServer the accept loop
 * creates the Conn entries, shuts down those older than the last reset and reaps the finished
 * ones. A handler thread only shuts its socket down and marks itself done; Reap joins it and
 * closes the descriptor. mu_ guards the connection list and the faults.
 */
#include "camsim/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "camsim/camera_state.h"

namespace camsim {
namespace {
// Granularity of the accept loop's housekeeping (reaping, reset drops).
constexpr int kHousekeepingMs = 50;
// A peer that takes nothing for this long is given up.
constexpr int kSendStallMs = 10000;
}  // namespace

// --- Connection ---

bool Connection::WaitReadable(std::chrono::milliseconds timeout) {
  // Nothing reads the eventfd, so after one write it stays readable and wakes every connection,
  // now and in later waits.
  pollfd p[2] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  int r;
  do r = poll(p, 2, static_cast<int>(timeout.count()));
  while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  if (p[1].revents) {
    closed_ = true;
    return false;
  }
  // Hang-up and error events count as readable too, so that recv reports them and Read sets
  // closed_.
  return p[0].revents != 0;
}

// max must be above 0: a zero-length recv returns 0, which would be taken for the peer's close.
std::string Connection::Read(size_t max, std::chrono::milliseconds timeout) {
  if (closed_ || !WaitReadable(timeout)) return {};
  std::string buf(max, '\0');
  ssize_t n;
  do n = recv(fd_, buf.data(), max, 0);
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    closed_ = true;
    return {};
  }
  buf.resize(static_cast<size_t>(n));
  return buf;
}

// Each piece restarts the time-out. With n = 20 and 8 bytes arriving first, the next Read asks for
// 12, so it cannot take bytes of the following message.
std::string Connection::ReadExact(size_t n, std::chrono::milliseconds timeout) {
  std::string out;
  while (out.size() < n) {
    std::string part = Read(n - out.size(), timeout);
    if (part.empty()) break;
    out += part;
  }
  return out;
}

bool Connection::Send(std::string_view bytes) {
  if (closed_) return false;
  if (!first_byte_sent_ && faults_.delay_ms > 0) {
    if (!Sleep(std::chrono::milliseconds(faults_.delay_ms))) return false;
  }
  first_byte_sent_ = true;
  bool cut = false;
  // A negative limit turns the fault off. With a limit of 100 and 90 bytes sent, a 30-byte answer
  // is trimmed to 10 and then cut; a 10-byte answer just reaches the limit and passes whole.
  if (faults_.close_after_bytes >= 0 &&
      sent_ + static_cast<int64_t>(bytes.size()) > faults_.close_after_bytes) {
    bytes = bytes.substr(0, static_cast<size_t>(std::max<int64_t>(0, faults_.close_after_bytes - sent_)));
    cut = true;
  }
  size_t off = 0;
  while (off < bytes.size()) {
    pollfd p[2] = {{fd_, POLLOUT, 0}, {stop_fd_, POLLIN, 0}};
    int r = poll(p, 2, kSendStallMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || p[1].revents || (p[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
      closed_ = true;
      return false;
    }
    // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
    // process. MSG_DONTWAIT leaves all waiting to the poll above, which also watches for the stop.
    ssize_t n = send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    off += static_cast<size_t>(n);
    sent_ += n;
  }
  if (cut) {
    closed_ = true;
    return false;
  }
  return true;
}

bool Connection::Sleep(std::chrono::milliseconds ms) {
  // Wakes on stop or on the peer's close (readable with 0 bytes); other
  // readable data is left for the handler.
  auto end = std::chrono::steady_clock::now() + ms;
  while (!closed_) {
    // Rounding up matters: 0.4 ms left becomes a 1 ms wait, where rounding down would give 0 and
    // return early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd p[2] = {{fd_, POLLRDHUP, 0}, {stop_fd_, POLLIN, 0}};
    int r = poll(p, 2, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || p[1].revents || (p[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) {
      closed_ = true;
      return false;
    }
  }
  return false;
}

void Connection::WaitForClose() {
  while (!closed_) {
    pollfd p[2] = {{fd_, POLLIN | POLLRDHUP, 0}, {stop_fd_, POLLIN, 0}};
    int r = poll(p, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || p[1].revents || (p[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) break;
    // Data from a stalled stream's peer: drain and keep waiting.
    char sink[512];
    if (recv(fd_, sink, sizeof sink, MSG_DONTWAIT) == 0) break;
  }
  closed_ = true;
}

void Connection::Finish() {
  shutdown(fd_, SHUT_WR);
  // One deadline covers all reads, so a peer that keeps sending cannot prolong it.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  while (!closed_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (Read(4096, left).empty()) break;
  }
}

// --- TcpServer ---

TcpServer::TcpServer(std::shared_ptr<CameraState> state, size_t max_connections)
    : state_(std::move(state)), max_connections_(max_connections) {}

TcpServer::~TcpServer() { Stop(); }

void TcpServer::Start(const std::string& bind_address, uint16_t port, Handler handler) {
  // The handler, port and eventfd must all be in place before the accept thread starts, since it
  // uses them without a lock.
  handler_ = std::move(handler);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  if (inet_pton(AF_INET, bind_address.c_str(), &addr.sin_addr) != 1)
    throw std::runtime_error("camsim: bad bind address " + bind_address);
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("camsim: socket failed");
  int one = 1;
  // Lets a fixed port be bound again while old connections on it are still in TIME_WAIT.
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_fd_, 64) != 0) {
    // The text is taken first because close may overwrite errno.
    std::string err = std::strerror(errno);
    close(listen_fd_);
    listen_fd_ = -1;
    throw std::runtime_error("camsim: cannot listen on " + bind_address + ":" + std::to_string(port) + ": " +
                             err);
  }
  socklen_t len = sizeof addr;
  // For port 0 the kernel picks the port, so the real one is read back.
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  accept_thread_ = std::thread([this] { AcceptLoop(); });
}

void TcpServer::Stop() {
  // Only the first call does the teardown, so the destructor may follow an explicit Stop.
  if (stopping_.exchange(true)) return;
  if (stop_fd_ >= 0) {
    uint64_t one = 1;
    (void)!write(stop_fd_, &one, sizeof one);
  }
  // The accept thread is joined first, so no connection can join the list after the shutdowns
  // below.
  if (accept_thread_.joinable()) accept_thread_.join();
  {
    std::lock_guard lock(mu_);
    for (auto& c : conns_) shutdown(c->fd, SHUT_RDWR);
  }
  Reap(true);
  // These close last, because the threads joined above poll them.
  if (listen_fd_ >= 0) close(listen_fd_);
  if (stop_fd_ >= 0) close(stop_fd_);
  listen_fd_ = stop_fd_ = -1;
}

void TcpServer::SetFaults(const Faults& f) {
  std::lock_guard lock(mu_);
  faults_ = f;
}

Faults TcpServer::GetFaults() const {
  std::lock_guard lock(mu_);
  return faults_;
}

// Entries leave the list under the lock, but joining happens outside it, so a slow handler does
// not block SetFaults or GetFaults. Each descriptor is closed only after its join; otherwise its
// number could be reused while the thread still holds it.
void TcpServer::Reap(bool all) {
  std::list<std::unique_ptr<Conn>> finished;
  {
    std::lock_guard lock(mu_);
    for (auto it = conns_.begin(); it != conns_.end();) {
      if (all || (*it)->done) {
        finished.push_back(std::move(*it));
        it = conns_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : finished) {
    if (c->thread.joinable()) c->thread.join();
    close(c->fd);
  }
}

void TcpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd p[2] = {{listen_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    int r = poll(p, 2, kHousekeepingMs);
    if (r < 0 && errno != EINTR) break;
    if (p[1].revents) break;
    Reap(false);
    // Read before accept: if a reset comes in between, the new connection carries the older number
    // and is shut down on a later pass.
    const uint64_t gen = state_ ? state_->ResetGeneration() : 0;
    {
      // A restarted camera has dropped what it had open.
      std::lock_guard lock(mu_);
      for (auto& c : conns_)
        if (c->generation < gen) shutdown(c->fd, SHUT_RDWR);
    }
    if (r <= 0 || !(p[0].revents & POLLIN)) continue;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard lock(mu_);
    if (faults_.refuse || conns_.size() >= max_connections_) {
      close(fd);
      continue;
    }
    auto c = std::make_unique<Conn>();
    c->fd = fd;
    c->generation = gen;
    // The pointer stays valid when the list changes, as the Conn itself does not move, and Reap
    // joins the thread before the Conn is destroyed.
    Conn* raw = c.get();
    const uint64_t id = next_id_++;
    // The thread gets its own copy, so a later SetFaults affects only connections accepted after
    // it.
    const Faults faults = faults_;
    conns_.push_back(std::move(c));
    raw->thread = std::thread([this, raw, id, faults] {
      Connection conn(raw->fd, id, stop_fd_, faults);
      handler_(conn);
      shutdown(raw->fd, SHUT_RDWR);
      // Set last, so that a reaper that sees it has almost nothing left to wait for.
      raw->done = true;
    });
  }
}

}  // namespace camsim
