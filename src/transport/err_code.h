// The ErrCode values that every camera operation shares, and what one
// exchange came to. Operations map an outcome that is not kAnswered to its
// code; a Part of the protocol may give an operation codes of its own beside
// these.
#pragma once
#include <cstdint>

namespace transport {

inline constexpr int32_t kErrConnectFailed = 12;  // no connection (or no datagram socket)
inline constexpr int32_t kErrSendFailed = 14;     // the request did not go out whole
inline constexpr int32_t kErrBadAnswer = 15;      // no answer, or not the expected one
inline constexpr int32_t kErrForeignAnswer = 0;   // answered, but for another request or camera
inline constexpr int32_t kErrSuccess = -1;

enum class Outcome { kConnectFailed, kSendFailed, kNothingReceived, kAnswered };

// The ErrCode for an outcome that is not kAnswered (15 for kAnswered too: an
// operation asks only after its own tests on the answer failed).
constexpr int32_t ErrCodeOf(Outcome o) {
  return o == Outcome::kConnectFailed ? kErrConnectFailed
         : o == Outcome::kSendFailed  ? kErrSendFailed
                                      : kErrBadAnswer;
}

}  // namespace transport
