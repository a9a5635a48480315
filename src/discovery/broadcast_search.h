// The broadcast search on the camera datagram port: repeated passes that
// collect search answers into the found-device list.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/datagram_header.h"
#include "codec/device_record.h"
#include "state/connection_state.h"
#include "transport/err_code.h"

namespace discovery {

// Where a search (or a broadcast set-up command) is sent. The members use the
// defaults; tests aim the same code at a simulated camera on loopback.
struct DatagramTarget {
  std::string address = kBroadcastAddress;
  uint16_t port = kDatagramPort;
};

// Result codes of a datagram operation as ErrCode carries them: the shared
// ones (transport/err_code.h: 12 no socket, 14 not sent, 15 no answer in
// time, 0 another request's or camera's answer, -1 answered) and this one.
inline constexpr int32_t kErrBroadcast = 13;  // broadcast option refused

// The 18-byte search request with sequence `seq`.
std::array<uint8_t, hdr::kSize> SearchRequest(uint16_t seq);

// Takes the next sequence value and runs passes of 3 seconds each until a
// pass from the second on adds no camera. Answers repeating the request's
// sequence with answer type 2, whose MAC is not yet in `found`, are
// appended whole; others are passed over. Returns the ErrCode to store (12,
// 13, 14, or 15 after a normal search); records found before a failure stay.
int32_t BroadcastSearch(session::Connection& conn, std::vector<DeviceRecord>& found,
                        const DatagramTarget& target = {}, int pass_wait_s = 3);

// True when a record in `found` carries this MAC at bytes 6-11.
bool HasMac(const std::vector<DeviceRecord>& found, const uint8_t* mac);

}  // namespace discovery
