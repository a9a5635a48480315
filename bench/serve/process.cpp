/*
 * Runs a child with its standard output on a pipe and reads its costs from /proc. The constructor
 * forks, WaitForLine takes lines from the pipe through a buffer that lasts between calls, and
 * Stop, which the destructor also calls, ends the child and reaps it. The measuring methods use
 * the child's pid, so they belong between construction and Stop.
 */
#include "process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace servebench {

Process::Process(const std::vector<std::string>& argv, bool keep_stderr) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], 1);
    if (!keep_stderr) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
    }
    close(fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; _exit leaves the stdio buffers copied from the parent
    // unflushed, so nothing is printed twice.
    _exit(127);
  }
  // With the parent's copy of the write end closed, read() reports end of file once the child's
  // side is closed; otherwise WaitForLine could not tell that the child ended.
  close(fds[1]);
  out_ = fds[0];
}

Process::~Process() { Stop(); }

void Process::Stop() {
  // Makes a second call do nothing, as when the destructor follows an explicit Stop.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  if (out_ >= 0) close(out_);
  out_ = -1;
}

std::string Process::WaitForLine(const std::string& prefix, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    size_t nl;
    // Complete lines are used up in order and those without the prefix are dropped, so a later
    // call cannot find them. The prefix may stand anywhere in the line.
    while ((nl = buffered_.find('\n')) != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      size_t at = line.find(prefix);
      if (at != std::string::npos) return line.substr(at + prefix.size());
    }
    // The time left is worked out anew before each poll, so the timeout bounds the whole wait,
    // however many reads it takes.
    int left =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count());
    pollfd p{out_, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) throw std::runtime_error("no line with '" + prefix + "'");
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) throw std::runtime_error("the program ended before printing '" + prefix + "'");
    buffered_.append(buf, size_t(n));
  }
}

double Process::cpu_seconds() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), {});
  // The second field, the program's name in parentheses, may itself hold spaces or parentheses, so
  // counting starts after the last ')' at field 3.
  std::istringstream rest(s.substr(s.rfind(')') + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double Process::run_seconds() const {
  uint64_t ns = 0;
  std::error_code ec;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    uint64_t run = 0;
    // The first number in schedstat is the thread's time on the CPU in nanoseconds.
    if (in >> run) ns += run;
  }
  return double(ns) * 1e-9;
}

long Process::rss_bytes() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") {
      long kb;
      in >> kb;
      return kb * 1024;
    }
    std::getline(in, key);
  }
  return 0;
}

}  // namespace servebench
