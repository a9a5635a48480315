// A bounded TCP listener with one thread per connection, the base of the
// HTTP and TCP-mode cameras.
//
// Contract: Start() binds and listens (port 0 picks an ephemeral port) and
// runs the accept loop on its own thread; each accepted connection runs the
// handler on a thread of its own (at most max_connections at a time; more
// are closed at once). Stop() (also the destructor) wakes every wait,
// shuts every open connection down and joins all threads. Connections
// opened before the camera's last Reset() are shut down too.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "camsim/faults.h"
#include "camsim/request_log.h"

namespace camsim {

class CameraState;

// One accepted connection, as the handler sees it. All waits end early when
// the server stops or the connection is shut down.
class Connection {
 public:
  Connection(int fd, uint64_t id, int stop_fd, const Faults& faults)
      : fd_(fd), id_(id), stop_fd_(stop_fd), faults_(faults) {}
  int fd() const { return fd_; }
  uint64_t id() const { return id_; }
  const Faults& faults() const { return faults_; }

  // Waits up to `timeout` for bytes and reads at most `max`. Returns the
  // bytes read; empty on time-out, close, error or stop (closed() tells).
  std::string Read(size_t max, std::chrono::milliseconds timeout);
  // Reads exactly n bytes (each wait up to `timeout`); shorter on failure.
  std::string ReadExact(size_t n, std::chrono::milliseconds timeout);
  // Sends all bytes, applying the delay and close-after faults. False when
  // the peer is gone, the fault cut the answer, or the server stops.
  bool Send(std::string_view bytes);
  // Waits ms or until stop / peer close; false when it ended early.
  bool Sleep(std::chrono::milliseconds ms);
  // Waits until the peer closes or the server stops (for stalls).
  void WaitForClose();
  // Ends an answer the HTTP/1.0 way: half-close, then take what the peer
  // still sends (at most about a second) so the close does not reset the
  // connection under the peer's last read.
  void Finish();
  bool closed() const { return closed_; }

 private:
  bool WaitReadable(std::chrono::milliseconds timeout);
  int fd_;
  uint64_t id_;
  int stop_fd_;
  Faults faults_;
  bool closed_ = false;
  bool first_byte_sent_ = false;
  int64_t sent_ = 0;
};

class TcpServer {
 public:
  using Handler = std::function<void(Connection&)>;
  TcpServer(std::shared_ptr<CameraState> state, size_t max_connections);
  ~TcpServer();
  // Throws std::runtime_error when the address cannot be bound.
  void Start(const std::string& bind_address, uint16_t port, Handler handler);
  void Stop();
  uint16_t port() const { return port_; }
  void SetFaults(const Faults& f);
  Faults GetFaults() const;

 private:
  struct Conn {
    int fd;
    uint64_t generation;
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void AcceptLoop();
  void Reap(bool all);

  std::shared_ptr<CameraState> state_;
  size_t max_connections_;
  Handler handler_;
  int listen_fd_ = -1;
  int stop_fd_ = -1;  // eventfd: readable once Stop() is called
  uint16_t port_ = 0;
  std::thread accept_thread_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  std::list<std::unique_ptr<Conn>> conns_;
  Faults faults_;
  uint64_t next_id_ = 1;
};

}  // namespace camsim
