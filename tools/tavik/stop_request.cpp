/*
 * Notes a wish to stop, from SIGINT, SIGTERM or a typed q, for a job that polls requested(). The
 * constructor installs the handlers and the key mode, and the destructor puts the old ones back.
 */
#include "stop_request.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>

namespace jobs {
namespace {

// File-wide because a signal handler gets no object pointer; every StopRequest shares it.
std::atomic<int> g_signal{0};

void OnSignal(int sig) { g_signal.store(sig); }

}  // namespace

StopRequest::StopRequest() {
  g_signal.store(0);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &old_int_);
  sigaction(SIGTERM, &sa, &old_term_);
  // Single keys from a terminal we are in the foreground of; never from a
  // pipe or file, whose bytes are not keys.
  if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp() &&
      tcgetattr(STDIN_FILENO, &old_tty_) == 0) {
    termios raw = old_tty_;
    // ISIG stays on, so Ctrl-C still raises SIGINT.
    raw.c_lflag &= tcflag_t(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    keys_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
}

StopRequest::~StopRequest() {
  if (keys_) tcsetattr(STDIN_FILENO, TCSANOW, &old_tty_);
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGTERM, &old_term_, nullptr);
}

bool StopRequest::requested() {
  if (keys_ && !key_q_) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    char c;
    while (!key_q_ && poll(&p, 1, 0) > 0 && read(STDIN_FILENO, &c, 1) == 1) key_q_ = c == 'q' || c == 'Q';
  }
  return key_q_ || g_signal.load() != 0;
}

// A signal wins over q; nullptr means neither was seen.
const char* StopRequest::why() const {
  switch (g_signal.load()) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    default:
      return key_q_ ? "q" : nullptr;
  }
}

}  // namespace jobs
