// Opening a camera connection: to the camera, or to the HTTP proxy that
// stands in front of it. Every camera connection of the session (requests,
// web forms, 4XX frames, the configuration upload, the picture stream, the
// real-time connection) is opened here.
#pragma once
#include "platform/net/socket_client.h"
#include "state/failure.h"
#include "transport/target.h"

namespace transport {

struct Connected {
  bool ok = false;
  // Why not, when !ok: kRefused, kTimedOut ("no connection within 5 s") or
  // kNetwork (the errno text) at "HOST:PORT" of the end tried, or kUnresolved
  // with the name. A connect cut short by
  // cancel_fd records no cause (kNone): nothing failed, the caller stopped.
  session::Failure failure;
  explicit operator bool() const { return ok; }
};

// Connects `link` to the route's end of the target within timeout_s seconds
// (negative: as long as the system waits); gives up early once cancel_fd
// (when >= 0) becomes readable. Any connection the client held is closed
// first. Runs on the caller's thread.
Connected Connect(net::SocketClient& link, const Target& t, Route route, int timeout_s, int cancel_fd = -1);

}  // namespace transport
