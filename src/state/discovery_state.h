// Found devices, local UUIDs and the stored authentication challenge.
// Host thread only: searches and the members that read these run there.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace session {

inline constexpr int kLocalUUIDCount = 6;

struct Discovery {
  // The found devices in the order found, each a whole 244-byte search answer
  // (or a record made from a multicast answer). No fixed capacity.
  std::vector<std::array<uint8_t, 244>> m_arFoundDev;
  // The record the found-device getters describe; -1: m_byCurrentDevice.
  std::atomic<int32_t> FoundIndex{0};
  // Entry k: MAC (6 bytes) and IPv4 address (4 bytes, dotted order) of the
  // k-th local address of the last multicast search; byte 10 unused.
  // Entry 0 is the identity and interface of the multicast commands.
  std::array<std::array<uint8_t, 11>, kLocalUUIDCount> m_byLocalUUID{};
  // Index of the last entry the last multicast search wrote; the host may
  // put any value.
  std::atomic<int32_t> LUUIDNum{0};
  // The camera's 80-byte challenge, stored by the authentication queries and
  // answered by the password checks.
  std::array<uint8_t, 80> m_byAuthChallenge{};
};

}  // namespace session
