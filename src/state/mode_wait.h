// Camera operations wait while the camera kind (TCPMode) is not settled. Only
// calls on the host's thread settle it, so an unbounded wait would hang that
// thread for ever: the wait is bounded, and a caller whose wait runs out
// fails the operation as if no connection could be made.
#pragma once
#include <cstdint>

#include "platform/sys/clock.h"
#include "state/connection_state.h"

namespace session {

inline constexpr uint32_t kUnsettledModeWaitMs = 1000;

// Polls TCPMode every 100 ms while it is 99, for at most kUnsettledModeWaitMs.
// True once the mode is settled.
inline bool WaitForSettledMode(const Connection& c, uint32_t max_wait_ms = kUnsettledModeWaitMs) {
  for (uint32_t waited = 0; c.TCPMode.load() == kModeUnsettled; waited += 100) {
    if (waited >= max_wait_ms) return false;
    sys::Sleep(100);
  }
  return true;
}

}  // namespace session
