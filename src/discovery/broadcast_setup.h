// Remote set-up by broadcast on the camera datagram port: set a camera's
// address, ask whether it wants authentication, check a password. The camera
// is named by m_byCameraMAC.
//
// Each operation takes the next sequence value once, then makes up to three
// attempts (socket aimed at the target, broadcast option, send, wait for one
// datagram). The first datagram received decides.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/broadcast_search.h"
#include "state/connection_state.h"
#include "state/failure.h"

namespace discovery {

struct SetupResult {
  int32_t err = transport::kErrBadAnswer;  // the ErrCode to store
  int32_t result = 0;                      // pVal
  bool invalid_argument = false;
  session::Failure failure;  // why it failed (also noted in conn.last_failure)
};

struct SetAddressArgs {
  std::string address, mask, gateway;  // dotted texts; an empty gateway is 0.0.0.0
  bool absent = false;                 // address or mask not given: refused
};

// Waits of the three operations, in seconds.
inline constexpr int kSetAddressWait = 3;
inline constexpr int kAuthQueryWait = 5;
inline constexpr int kPasswordWait = 10;

// Frames (no socket).
std::vector<uint8_t> SetAddressRequest(uint16_t seq, const std::array<uint8_t, 6>& mac,
                                       const std::array<uint8_t, 4>& ip, const std::array<uint8_t, 4>& mask,
                                       const std::array<uint8_t, 4>& gateway);
std::vector<uint8_t> AuthQueryRequest(uint16_t seq, const std::array<uint8_t, 6>& mac,
                                      const std::array<uint8_t, 4>& host_ip);
std::vector<uint8_t> PasswordCheckRequest(uint16_t seq, const std::array<uint8_t, 6>& mac,
                                          const std::array<uint8_t, 4>& host_ip, std::string_view user,
                                          std::string_view password,
                                          const std::array<uint8_t, 80>& challenge);

// -1 done (status 0), 0 otherwise. The sequence advances even when the
// arguments are refused (invalid_argument, nothing sent). The answer must
// repeat the sequence and carry m_byCameraMAC: an answer from another camera
// is not taken as this camera's.
SetupResult BroadcastSetAddress(session::Connection& conn, const SetAddressArgs& args,
                                const DatagramTarget& target = {});
// 2 authentication wanted (status 256: the answer's 80 bytes from offset 18
// are stored in `challenge`), 3 not wanted (status 0), 0 otherwise.
SetupResult BroadcastAuthQuery(session::Connection& conn, std::array<uint8_t, 80>& challenge,
                               const DatagramTarget& target = {});
// 3 accepted (status 0), 2 status 256, 0 otherwise. The 20-byte login
// answer to `challenge` is computed again before every send.
SetupResult BroadcastPasswordCheck(session::Connection& conn, std::string_view user,
                                   std::string_view password, const std::array<uint8_t, 80>& challenge,
                                   const DatagramTarget& target = {});

}  // namespace discovery
