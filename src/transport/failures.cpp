/*
 * Builds session::Failure records from a cause, the end it concerns and a detail text. Most makers
 * fix the cause themselves; UnexpectedStatusLine picks it from the answer's first line, and
 * DatagramSocketFailed finds it by resolving the host again. Limits are worded through TimedOut
 * and LimitText, so equal waits read alike. Only NoteUnsettled stores a record, in the connection
 * it is given; the others just return one.
 */
#include "transport/failures.h"

#include <cstring>

#include "platform/net/resolver.h"
#include "state/mode_wait.h"
#include "transport/target.h"

namespace transport {

session::Failure Refused(std::string where) { return {session::Cause::kRefused, std::move(where), {}}; }

session::Failure Unresolved(std::string name) { return {session::Cause::kUnresolved, std::move(name), {}}; }

session::Failure TimedOut(std::string where, std::string what) {
  return {session::Cause::kTimedOut, std::move(where), std::move(what)};
}

session::Failure Closed(std::string where, std::string what) {
  return {session::Cause::kClosed, std::move(where), std::move(what)};
}

session::Failure FromErrno(session::Cause cause, std::string where, int errno_value) {
  char buf[128];
  // The GNU strerror_r: thread-safe, returns the text (in buf or static).
  const char* text = strerror_r(errno_value, buf, sizeof buf);
  // The text may lie in buf, which is gone after the return, so the record must own a copy.
  return {cause, std::move(where), text};
}

session::Failure RequestTooLong(std::string where) {
  return {session::Cause::kSendFailed, std::move(where), "the request does not fit its 1024-byte buffer"};
}

session::Failure UnexpectedAnswer(const Answer& a, std::string where) {
  return UnexpectedStatusLine(a.FirstLine(), std::move(where));
}

session::Failure UnexpectedStatusLine(std::string_view line, std::string where) {
  // "HTTP/1.0 401 Unauthorized": the status code is the second word.
  const size_t blank = line.find(' ');
  // In "HTTP/1.0 401 Unauthorized" the blank is at 8, so the three characters from 9 are "401".
  // The npos test has to come before blank + 1 is used, as npos + 1 wraps to 0. An empty line ends
  // as a bad answer with an empty detail.
  const bool refused =
      line.substr(0, 5) == "HTTP/" && blank != std::string_view::npos && line.substr(blank + 1, 3) == "401";
  return {refused ? session::Cause::kLoginRefused : session::Cause::kBadAnswer, std::move(where),
          std::string(line)};
}

session::Failure BadAnswer(std::string where, std::string what) {
  return {session::Cause::kBadAnswer, std::move(where), std::move(what)};
}

session::Failure LoginRefused(std::string where, std::string what) {
  return {session::Cause::kLoginRefused, std::move(where), std::move(what)};
}

session::Failure CameraFailed(std::string where, std::string what) {
  return {session::Cause::kCameraFailed, std::move(where), std::move(what)};
}

session::Failure ModeUnsettled(std::string where, int waited_ms) {
  return TimedOut(std::move(where), "the camera kind was not settled within " + LimitText(waited_ms));
}

session::Failure DatagramSocketFailed(const std::string& host, int port, int errno_value) {
  in_addr unused;
  // Only the success of this second lookup matters; the address is dropped. A name that resolves
  // leaves the socket calls' errno as the cause.
  if (!net::ResolveIPv4(host, &unused)) return Unresolved(host);
  return FromErrno(session::Cause::kNetwork, host + ":" + std::to_string(port), errno_value);
}

session::Failure NoDatagramAnswer(const std::string& host, int port, int wait_s) {
  // Widened before the multiplication, which could overflow an int.
  return TimedOut(host + ":" + std::to_string(port), "no answer within " + LimitText(int64_t(wait_s) * 1000));
}

void NoteUnsettled(session::Connection& conn) {
  // A fresh snapshot, so the failure names the proxy when the session uses one, else the camera.
  const Target t = Target::Of(conn);
  conn.last_failure.Note(ModeUnsettled(PeerOf(t, RouteOf(t)), session::kUnsettledModeWaitMs));
}

std::string LimitText(int64_t ms) {
  // 5000 gives "5 s", 1500 gives "1500 ms" and 0 gives "0 s".
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms) + " ms";
}

}  // namespace transport
