// Where a camera connection goes: the camera's host and port, or the HTTP
// proxy in front of it, with the time limits of one operation. A snapshot of
// the session's values, taken once per operation so that it sees one
// consistent target while the host thread may change them.
#pragma once
#include <cstdint>
#include <string>

#include "state/connection_state.h"

namespace transport {

struct Target {
  std::string host;        // m_sHostName
  int32_t port = 0;        // the camera's port for this operation (RemotePort, a web or a frame port)
  bool use_proxy = false;  // ProxyFlag == 1
  std::string proxy_server;
  int32_t proxy_port = 0;
  int32_t connect_timeout_s = 5;  // m_lConnectTimeout: connect, and the first byte of an answer
  int32_t timeout_s = 3;          // Timeout

  // The session's target at RemotePort.
  static Target Of(const session::Connection& c);
  // The same target at another camera port.
  Target AtPort(int32_t camera_port) const;
};

// Which end a connection is opened to. Route(t) is the target's own choice;
// the probe also opens the other one.
enum class Route { kDirect, kProxy };
inline Route RouteOf(const Target& t) { return t.use_proxy ? Route::kProxy : Route::kDirect; }

// "HOST:PORT" of the end a route connects to, for failure reports.
std::string PeerOf(const Target& t, Route r);

}  // namespace transport
