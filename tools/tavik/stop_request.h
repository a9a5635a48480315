// A long job's ways to be asked to finish: SIGINT (Ctrl-C), SIGTERM, and the
// key q when standard input is a terminal. The job polls requested() and
// ends cleanly; nothing is cut off by the signal itself.
//
// One at a time per process. The constructor installs the handlers and puts
// the terminal in single-key mode; the destructor puts both back.
#pragma once
#include <signal.h>
#include <termios.h>

namespace jobs {

class StopRequest {
 public:
  StopRequest();
  ~StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // True once a signal came or q was typed (reads waiting keys).
  bool requested();
  // "SIGINT", "SIGTERM", "q", or nullptr while nothing asked.
  const char* why() const;
  // Whether q is read from a terminal (for the job's hint line).
  bool keys() const { return keys_; }

 private:
  struct sigaction old_int_ {
  }, old_term_{};
  termios old_tty_{};
  bool keys_ = false;
  bool key_q_ = false;
};

}  // namespace jobs
