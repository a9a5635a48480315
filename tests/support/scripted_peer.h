// testsupport::ScriptedPeer: a TCP peer on 127.0.0.1 (ephemeral port) that
// plays a byte script per accepted connection and records every byte it
// received, so a test can assert the exact request bytes a client sent.
//
//   testsupport::ScriptedPeer peer({
//       testsupport::Script().ReadRequest().Send("HTTP/1.0 200 OK\r\n\r\nok").Close(),
//   });
//   ... point the client at peer.port() ...
//   EXPECT_EQ(peer.Received(0), "GET / HTTP/1.0\r\n...");
//
// Connection i (in accept order) plays script i; connections beyond the list
// are accepted, recorded and closed at once. Each connection runs on a thread
// of its own, so a script that stays open does not hold up the next one.
// A script that ends without Close() or StayOpen() closes the connection.
// Every read step gives up after kStepTimeoutMs, so a faulty client fails the
// test instead of hanging it. The destructor closes everything and joins.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class Script {
 public:
  enum class Kind { kReadUntil, kReadCount, kReadRequest, kSend, kWait, kCall, kClose, kStayOpen };
  struct Step {
    Kind kind;
    std::string bytes;                // kReadUntil: the terminator; kSend: what to send
    size_t count = 0;                 // kReadCount: bytes; kWait: milliseconds
    std::function<void()> call = {};  // kCall
  };

  // Reads until the bytes received since the step began contain `terminator`.
  Script& ReadUntil(std::string terminator);
  // Reads exactly n more bytes.
  Script& Read(size_t n);
  // Reads one HTTP request: up to "\r\n\r\n", then a body of its
  // "Content-Length:" value, if it names one.
  Script& ReadRequest();
  Script& Send(std::string bytes);
  Script& Wait(int ms);
  // Runs fn on the peer's thread at this point of the script (e.g. to move a
  // test's fake clock between a request and its answer).
  Script& Call(std::function<void()> fn);
  Script& Close();
  // Keeps the connection open, recording what comes, until the client closes
  // it or the peer is destroyed.
  Script& StayOpen();

  const std::vector<Step>& steps() const { return steps_; }

 private:
  std::vector<Step> steps_;
};

class ScriptedPeer {
 public:
  static constexpr int kStepTimeoutMs = 10000;

  explicit ScriptedPeer(std::vector<Script> scripts) : ScriptedPeer(std::move(scripts), "127.0.0.1", 0) {}
  // Listens on a given loopback address and port (0: ephemeral). Throws
  // std::runtime_error when it cannot listen there (e.g. a port below 1024
  // without the right to bind it).
  ScriptedPeer(std::vector<Script> scripts, const char* address, uint16_t port);
  ~ScriptedPeer();
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  uint16_t port() const { return port_; }
  // Connections accepted so far.
  size_t connections() const;
  // Bytes received on connection i so far (empty if there is no such one).
  std::string Received(size_t i) const;
  // Waits up to timeout_ms until n connections have finished their scripts
  // (closed, or reached StayOpen()); true if they did.
  bool WaitFinished(size_t n, int timeout_ms) const;

 private:
  void AcceptLoop();
  void Serve(size_t index, int fd);
  bool ReadMore(size_t index, int fd, int timeout_ms);

  std::vector<Script> scripts_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};  // a pipe that wakes every waiting thread at shutdown
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<std::string> received_;
  size_t finished_ = 0;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A port on 127.0.0.1 on which nothing listens, for connect-failure tests:
// connects to it are refused. The port stays bound (by a socket that never
// listens) until the test program ends, so no other test running meanwhile
// can be given it for a listener of its own.
uint16_t UnusedPort();
// A port on 127.0.0.1 that is free now, for a server started afterwards:
// bound and released again (another program may take it in between).
uint16_t FreePortForAServer();

}  // namespace testsupport
