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

namespace discovery {

// Where a search (or a broadcast set-up command) is sent. The members use the
// defaults; tests aim the same code at a simulated camera on loopback.
struct DatagramTarget {
  std::string address = kBroadcastAddress;
  uint16_t port = kDatagramPort;
};

// Result codes of a datagram operation as ErrCode carries them.
inline constexpr int32_t kErrConnect = 12;    // socket could not be created
inline constexpr int32_t kErrBroadcast = 13;  // broadcast option refused
inline constexpr int32_t kErrSend = 14;       // request not sent
inline constexpr int32_t kErrNoAnswer = 15;   // nothing answered in time
inline constexpr int32_t kErrOther = 0;       // answered, but by another request or camera
inline constexpr int32_t kAnswered = -1;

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
