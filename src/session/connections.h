// The session's two long-lived camera connections: the picture connection
// (stream thread; also the proxy test of a target change) and the real-time
// data connection of TCP-mode cameras.
#pragma once

namespace session {

struct Connections {};

}  // namespace session
