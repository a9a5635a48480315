// mailtest::SmtpServer: the real SMTP server of tests/mail_smtp_server.py
// (aiosmtpd) in a child process on 127.0.0.1 and an ephemeral port, with its
// output directory. The destructor ends the process (SIGTERM) and removes
// the directory.
#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mailtest {

namespace fs = std::filesystem;

inline std::string ReadFileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SmtpServer {
 public:
  explicit SmtpServer(std::vector<std::string> extra_args = {}) {
    char tmpl[] = "/tmp/tavik_mail_XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    dir_ = tmpl;
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> args = {TAVIK_SYSTEM_PYTHON3, MAIL_SMTP_SERVER_SCRIPT, dir_.string()};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
    std::string line = WaitLine("PORT ", 10000);
    if (line.empty()) throw std::runtime_error("the SMTP server did not start");
    port_ = std::stoi(line.substr(5));
  }
  ~SmtpServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) close(out_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  int port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  const fs::path& dir() const { return dir_; }

  // The next output line that starts with prefix (lines before it are kept
  // in seen()), or "" after timeout_ms.
  std::string WaitLine(const std::string& prefix, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      for (size_t i = next_; i < lines_.size(); ++i) {
        if (lines_[i].rfind(prefix, 0) == 0) {
          next_ = i + 1;
          return lines_[i];
        }
      }
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) return "";
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[512];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return "";
      partial_.append(buf, static_cast<size_t>(n));
      for (size_t lf; (lf = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, lf));
        partial_.erase(0, lf + 1);
      }
    }
  }

  // A file the server wrote for message k ("eml", "envelope", "subject",
  // "text", "att.name", "att.data"); no value when it is missing.
  std::optional<std::string> File(int k, const std::string& ext) const {
    fs::path p = dir_ / (std::to_string(k) + "." + ext);
    if (!fs::exists(p)) return std::nullopt;
    return ReadFileBytes(p);
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  std::vector<std::string> lines_;
  size_t next_ = 0;
  std::string partial_;
};

}  // namespace mailtest
