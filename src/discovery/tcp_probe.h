// ProbeCamera's route for a camera in TCP mode: the search datagram sent to
// the camera's own address; its answer becomes m_byCurrentDevice.
#pragma once
#include <array>
#include <cstdint>

#include "state/connection_state.h"

namespace discovery {

// The 18-byte probe frame: a search with trailer 77 77.
std::array<uint8_t, 18> ProbeRequest(uint16_t seq);

// Up to `tries` (three for ProbeCamera) tries towards m_sHostName, port
// `port`, each waiting up to `wait_s` seconds (5) per answer. An answer from the camera's address that
// repeats the sequence with answer type 2 is stored whole in m_byCurrentDevice and its bytes 6-11 in
// m_byCameraMAC: pVal -1, ErrCode unchanged. Failures: ErrCode 12 (no socket, ends), 14 (send failed, ends),
// 15 (no answer in a try).
void ProbeByDatagram(session::Connection& conn, int32_t* pVal, uint16_t port = 62976, int wait_s = 5,
                     int tries = 3);

}  // namespace discovery
