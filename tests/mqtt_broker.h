// mqtttest::Broker: Debian's mosquitto broker in a child process on
// 127.0.0.1 and a free port, and mqtttest::Subscriber: mosquitto_sub on it,
// every message as one line "R|TOPIC|LENGTH|HEXPAYLOAD" (R: 1 retained).
// Both end (SIGTERM) with the object.
#pragma once
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mqtttest {

namespace fs = std::filesystem;

// A port that was free a moment ago.
inline int FreePort() {
  // The port is left at 0, so bind lets the kernel choose one and getsockname reads it back. The
  // socket is closed before the caller uses the port, so another process can take it in between;
  // Broker copes by trying again with a new one.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// Makes a real TCP connection and drops it. Success means that something is listening on the port,
// not that it speaks MQTT.
inline bool CanConnect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(uint16_t(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// Starts a program found through PATH, with its stdout on out_fd or, without one, discarded;
// stderr is always discarded. A program that cannot be run still yields a pid here, and its child
// exits with 127.
inline pid_t Spawn(std::vector<std::string> args, int out_fd = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    if (out_fd >= 0) dup2(out_fd, 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (out_fd < 0) dup2(null, 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // execvp finds the end of the arguments by this null pointer. The other pointers refer to the
    // strings in args, which stay alive until the program is replaced.
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers that the
    // child copied from the test process.
    _exit(127);
  }
  return pid;
}

inline void End(pid_t pid) {
  // kill with 0 or a negative pid would signal a whole group of processes, so a child that never
  // started is skipped here.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  // Blocks until the child is gone and reaps it, so no zombie stays behind.
  waitpid(pid, &status, 0);
}

class Broker {
 public:
  // On `port` when given (a broker started again where one was).
  explicit Broker(int port = 0) {
    char tmpl[] = "/tmp/tavik_mqtt_XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    // Up to five starts, each on a new port unless the caller fixed one. Each gets 100 probes 20
    // ms apart, about 2 s, before its process is ended. pid_ is set only once the port answers,
    // which also ends the loop.
    for (int attempt = 0; attempt < 5 && !pid_; ++attempt) {
      port_ = port ? port : FreePort();
      std::ofstream(dir_ / "mosquitto.conf") << "listener " << port_ << " 127.0.0.1\n"
                                             << "allow_anonymous true\npersistence false\n";
      pid_t pid = Spawn({"mosquitto", "-c", (dir_ / "mosquitto.conf").string()});
      for (int i = 0; i < 100 && !CanConnect(port_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (CanConnect(port_)) {
        pid_ = pid;
      } else {
        End(pid);
      }
    }
    if (!pid_) throw std::runtime_error("mosquitto did not start");
  }
  ~Broker() {
    End(pid_);
    // The error_code form does not throw on a file system error, which a destructor must not do.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;
  int port() const { return port_; }
  // Publishes one message with mosquitto_pub.
  int Publish(const std::string& topic, const std::string& payload) const {
    // Runs through the shell with topic and payload in single quotes, so neither may contain a
    // single quote. The result is the status from system, 0 on success.
    std::string cmd =
        "mosquitto_pub -h 127.0.0.1 -p " + std::to_string(port_) + " -t '" + topic + "' -m '" + payload + "'";
    return std::system(cmd.c_str());
  }

 private:
  fs::path dir_;
  int port_ = 0;
  pid_t pid_ = 0;
};

struct Received {
  bool retained;
  std::string topic;
  std::string payload;
};

class Subscriber {
 public:
  // Returns without waiting for the subscription to be in place, so a message published right
  // afterwards can be missed unless it is retained.
  Subscriber(const Broker& broker, const std::string& filter) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid_ = Spawn({"mosquitto_sub", "-h", "127.0.0.1", "-p", std::to_string(broker.port()), "-v", "-t", filter,
                  "-F", "%r|%t|%l|%x"},
                 fds[1]);
    // The parent must give up its write end: otherwise read would not report the end of the pipe
    // after mosquitto_sub exits, and the join in the destructor would hang.
    close(fds[1]);
    out_ = fds[0];
    reader_ = std::thread([this] { Read(); });
  }
  ~Subscriber() {
    // Ending the child closes the pipe's write end, which lets Read return; only then can the
    // thread be joined and its descriptor closed.
    End(pid_);
    reader_.join();
    close(out_);
  }
  Subscriber(const Subscriber&) = delete;
  Subscriber& operator=(const Subscriber&) = delete;

  // Waits up to timeout_ms for a message on `topic` whose payload is
  // `payload` (any payload when empty); the message, or an empty topic.
  Received WaitFor(const std::string& topic, const std::string& payload = {}, int timeout_ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        for (const Received& r : got_)
          if (r.topic == topic && (payload.empty() || r.payload == payload)) return r;
      }
      // Checked after the scan, so even a timeout of 0 looks once. Messages are not removed, so
      // one that came earlier, or was already returned, matches again.
      if (std::chrono::steady_clock::now() > deadline) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::vector<Received> All() {
    std::lock_guard<std::mutex> lock(mu_);
    return got_;
  }

 private:
  void Read() {
    std::string partial;
    char buf[65536];
    for (;;) {
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return;
      partial.append(buf, size_t(n));
      // A read can end in the middle of a line or hold several. Whole lines are parsed, and the
      // rest waits in partial for the next read.
      for (size_t lf; (lf = partial.find('\n')) != std::string::npos;) {
        Parse(partial.substr(0, lf));
        partial.erase(0, lf + 1);
      }
    }
  }
  void Parse(const std::string& line) {
    // "1|cam/a|2|6869" gives a retained message on cam/a with the payload "hi". The length field
    // is not used, and a topic must not contain the separator.
    size_t a = line.find('|'), b = line.find('|', a + 1), c = line.find('|', b + 1);
    if (c == std::string::npos) return;
    Received r{line.substr(0, a) == "1", line.substr(a + 1, b - a - 1), ""};
    const std::string hex = line.substr(c + 1);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      r.payload += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    std::lock_guard<std::mutex> lock(mu_);
    got_.push_back(std::move(r));
  }

  pid_t pid_ = 0;
  int out_ = -1;
  std::thread reader_;
  std::mutex mu_;
  std::vector<Received> got_;
};

}  // namespace mqtttest
