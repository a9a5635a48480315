#include "transport/failures.h"

#include <cstring>

namespace transport {

session::Failure Refused(std::string where) { return {session::Cause::kRefused, std::move(where), {}}; }

session::Failure Unresolved(std::string name) { return {session::Cause::kUnresolved, std::move(name), {}}; }

session::Failure TimedOut(std::string where, std::string what) {
  return {session::Cause::kTimedOut, std::move(where), std::move(what)};
}

session::Failure Closed(std::string where) { return {session::Cause::kClosed, std::move(where), {}}; }

session::Failure FromErrno(session::Cause cause, std::string where, int errno_value) {
  char buf[128];
  // The GNU strerror_r: thread-safe, returns the text (in buf or static).
  const char* text = strerror_r(errno_value, buf, sizeof buf);
  return {cause, std::move(where), text};
}

session::Failure RequestTooLong(std::string where) {
  return {session::Cause::kSendFailed, std::move(where), "the request does not fit its 1024-byte buffer"};
}

std::string LimitText(int64_t ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

}  // namespace transport
