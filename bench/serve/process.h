// Child processes for the serve bench: started with their standard output
// on a pipe (a line of it parsed for an address), measured through /proc.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace servebench {

class Process {
 public:
  // Starts argv[0] with `argv`; standard error goes to /dev/null unless `keep_stderr`.
  explicit Process(const std::vector<std::string>& argv, bool keep_stderr = false);
  ~Process();  // SIGTERM, then waits
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Reads standard output until a line holds `prefix`; the rest of that line.
  std::string WaitForLine(const std::string& prefix, int timeout_ms = 15000);
  pid_t pid() const { return pid_; }
  // User plus system CPU so far, in seconds (clock ticks, threads that
  // ended included).
  double cpu_seconds() const;
  // The same to the nanosecond, from the scheduler's count per thread: only
  // for windows that the process's threads all outlive.
  double run_seconds() const;
  // Resident memory now, in bytes.
  long rss_bytes() const;
  void Stop();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

}  // namespace servebench
