// The session's datagram sequence counter, shared by every camera datagram
// request (searches, set-up, device commands, configuration): incremented
// before use, wrapping at 16 bits; the new value is the one sent.
#pragma once
#include <cstdint>

#include "state/connection_state.h"

namespace discovery {

inline uint16_t NextDatagramSeq(session::Connection& conn) {
  return ++conn.m_wDatagramSeq;  // atomic pre-increment: wraps, returns the new value
}

}  // namespace discovery
