// Why the last camera operation failed, in more words than ErrCode gives.
// ErrCode stays the automation surface's answer (12, 14, 15, ...); this is the
// cause behind it, which the public API's Status and the tools report: a
// refused connection and a name that does not resolve are both ErrCode 12.
//
// Written by the thread that runs the operation (the host thread, or the
// stream thread for the picture connection); read from any thread, so every
// access takes the lock and reads copy out.
#pragma once
#include <mutex>
#include <string>

namespace session {

enum class Cause {
  kNone,          // no failure recorded
  kRefused,       // the peer refused the connection (ECONNREFUSED)
  kUnresolved,    // the host name did not resolve
  kTimedOut,      // no connection, or no answer, within the time limit
  kLoginRefused,  // HTTP 401, or the camera refused the greeting / credential
  kBadAnswer,     // an answer came but not the one the protocol expects
  kCameraFailed,  // the camera answered that it could not do it
  kSendFailed,    // the request could not be sent
  kClosed,        // the peer closed the connection before the answer ended
  kNetwork,       // any other socket error (detail holds the errno text)
};

struct Failure {
  Cause cause = Cause::kNone;
  std::string where;   // "HOST:PORT" of the peer, or the request path
  std::string detail;  // errno text, the answer's status line, ...
};

class LastFailure {
 public:
  void Set(Failure f) {
    std::lock_guard<std::mutex> lock(mu_);
    f_ = std::move(f);
  }
  void Clear() { Set({}); }
  // Set, unless f names no cause (an operation stopped on purpose).
  void Note(Failure f) {
    if (f.cause != Cause::kNone) Set(std::move(f));
  }
  Failure Get() const {
    std::lock_guard<std::mutex> lock(mu_);
    return f_;
  }

 private:
  mutable std::mutex mu_;
  Failure f_;
};

}  // namespace session
