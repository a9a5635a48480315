// The session's two long-lived camera connections: the picture connection
// (stream thread; also the proxy test of a target change) and the real-time
// data connection of TCP-mode cameras.
//
// A socket client is used by one thread at a time. The real-time connection
// is shared between host-thread calls (real-time query, output switches) and
// the stream thread (which closes it when the TCP picture stream ends), so
// every use of it holds realtime_mu. The picture connection belongs to the
// stream thread while a stream runs; the proxy test uses it only between
// streams.
#pragma once
#include <mutex>

#include "platform/net/socket_client.h"

namespace session {

struct Connections {
  net::SocketClient picture;
  net::SocketClient realtime;
  std::mutex realtime_mu;  // guards realtime
};

}  // namespace session
