// The greeting and authentication that open a TCP-mode camera connection
// (the real-time connection; the TCP picture protocol has its own in the
// stream). Greet is the byte-level exchange on any TcpLink; RunGreeting runs
// it on a connected client and words how it ended.
#pragma once
#include <cstdint>
#include <string>

#include "camera/tcp_link.h"
#include "platform/net/socket_client.h"
#include "state/connection_state.h"
#include "state/failure.h"

namespace camera {

inline constexpr size_t kGreetingPayload = 126;
inline constexpr size_t kShortPayload = 30;  // after "0501", "0210", "0502"
inline constexpr size_t kKeyField = 260;     // AuthType 1: DeviceSerialNo, zero padded

struct GreetingInput {
  int32_t auth_type = 0;  // AuthType
  std::string user, password;
  std::string key;  // DeviceSerialNo
  int wait_s = 3;   // Timeout: per fixed-size read
};

struct GreetingOutcome {
  enum class End {
    kGranted,
    kCutShort,     // a read came up short (the camera went quiet or closed)
    kRefused,      // the camera refused the answer or the key
    kUnknownCode,  // the camera sent a code it has no business sending
    kSendFailed,   // our answer could not be sent
  };
  End end = End::kGranted;
  // The "0001" answer was sent: the connection stays open whatever came of
  // it (the other ends close it).
  bool keep_open = false;
  std::string code;  // kUnknownCode: the 4 bytes the camera sent
};

// Reads the camera's code and answers a challenge by auth_type (0: "0001" +
// ComputeLoginResponse of the user name and password; 1: "0003" + the key;
// other values answer nothing and go on). Fixed-size reads wait wait_s
// seconds per read.
GreetingOutcome Greet(TcpLink& link, const GreetingInput& in);

// Greet on a connected client with the session's credentials, traced as
// the camera's peer. True when access is granted. On failure the client is
// closed, except when the "0001" answer gets no grant: then it is left open;
// *why (when given) says what went wrong: the camera refused the answer or
// the key (kLoginRefused), sent a code it has no business sending
// (kBadAnswer), or the greeting was cut short (kTimedOut / kClosed).
bool RunGreeting(net::SocketClient& client, const session::Connection& conn, const session::Credentials& cred,
                 session::Failure* why = nullptr);

}  // namespace camera
