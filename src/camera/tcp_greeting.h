// The greeting and authentication that open a TCP-mode camera connection
// (the real-time connection and the TCP picture protocol).
#pragma once
#include "platform/net/socket_client.h"
#include "state/connection_state.h"
#include "state/failure.h"

namespace camera {

inline constexpr size_t kGreetingPayload = 126;
inline constexpr size_t kShortPayload = 30;  // after "0501", "0210", "0502"
inline constexpr size_t kKeyField = 260;     // AuthType 1: DeviceSerialNo, zero padded

// Runs the greeting on a connected client: reads the camera's code and
// answers a challenge by AuthType (0: "0001" + ComputeLoginResponse of the
// user name and password; 1: "0003" + the DeviceSerialNo key; other values
// answer nothing and go on). Fixed-size reads wait Timeout seconds per read.
// True when access is granted. On failure the client is closed, except when
// the "0001" answer gets no grant: then it is left open; *why (when
// given) says what went wrong: the camera refused the answer or the key
// (kLoginRefused), sent a code it has no business sending (kBadAnswer), or
// the greeting was cut short (kTimedOut / kClosed).
bool RunGreeting(net::SocketClient& client, const session::Connection& conn, const session::Credentials& cred,
                 session::Failure* why = nullptr);

}  // namespace camera
