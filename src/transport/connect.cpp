/*
 * Opens a link to the camera or its proxy and turns a failed attempt into a cause with its peer,
 * limit or errno text.
 */
#include "transport/connect.h"

#include "transport/failures.h"

namespace transport {

Connected Connect(net::SocketClient& link, const Target& t, Route route, int timeout_s, int cancel_fd) {
  const bool proxy = route == Route::kProxy;
  const std::string& name = proxy ? t.proxy_server : t.host;
  const int port = proxy ? t.proxy_port : t.port;
  if (link.Connect(port, name, timeout_s, cancel_fd) == 0) return {true, {}};
  const net::ConnectError e = link.last_connect_error();
  const std::string where = PeerOf(t, route);
  switch (e.kind) {
    case net::ConnectError::kUnresolved:
      return {false, Unresolved(name)};
    case net::ConnectError::kRefused:
      return {false, Refused(where)};
    case net::ConnectError::kTimedOut:
      // A limit of 5 s is passed on as 5000 ms; widening before the multiplication keeps large
      // limits from overflowing int.
      return {false, TimedOut(where, timeout_s < 0
                                         ? "no connection within the system's limit"
                                         : "no connection within " + LimitText(int64_t(timeout_s) * 1000))};
    case net::ConnectError::kCancelled:
      // The empty failure has cause kNone, which LastFailure::Note ignores, so a deliberate stop
      // leaves the recorded cause alone.
      return {false, {}};
    case net::ConnectError::kNone:
    case net::ConnectError::kBadPort:
    case net::ConnectError::kOther:
      break;
  }
  return {false, FromErrno(session::Cause::kNetwork, where, e.os_error)};
}

}  // namespace transport
