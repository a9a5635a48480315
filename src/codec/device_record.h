// The 244-byte found-device record: a camera's search answer kept whole (the
// 18-byte answer header, then the 226-byte device record). m_byCurrentDevice
// and every entry of m_arFoundDev have this layout; the HTTP device request
// fills the 226 bytes from kRecordStart on.
//
// Numbers little-endian, IPv4 addresses in dotted order, texts end at their
// first zero byte or at the field's end.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "codec/coding.h"

namespace discovery {

inline constexpr size_t kDeviceRecordSize = 244;
using DeviceRecord = std::array<uint8_t, kDeviceRecordSize>;

namespace rec {
inline constexpr size_t kSeq = 2;             // 2: must equal the search's
inline constexpr size_t kMac = 6;             // 6: the camera's MAC
inline constexpr size_t kAddress = 12;        // 4: (multicast records) the camera's address
inline constexpr size_t kAnswerType = 16;     // 2: 16-bit, 2 for a search answer
inline constexpr size_t kRecordStart = 18;    // the 226-byte device record starts here
inline constexpr size_t kHWVersion = 18;      // 4
inline constexpr size_t kROMVersion = 22;     // 4
inline constexpr size_t kFWVersion = 26;      // 4
inline constexpr size_t kMcastAddress = 30;   // 4: (multicast records) the camera's address
inline constexpr size_t kUpTime = 34;         // 4: 32-bit
inline constexpr size_t kServerModel = 38;    // 32: text
inline constexpr size_t kServerName = 70;     // 32: text
inline constexpr size_t kLocation = 102;      // 64: text
inline constexpr size_t kServerStatus = 166;  // 2: signed 16-bit
inline constexpr size_t kProtocol = 168;      // 2: 16-bit flags
inline constexpr size_t kIPAddress = 170;     // 4
inline constexpr size_t kSubnetMask = 174;    // 4
inline constexpr size_t kGateway = 178;       // 4
inline constexpr size_t kRecordMac = 222;     // 6: the MAC once more (record byte 204)
inline constexpr size_t kServerModelSize = 32;
inline constexpr size_t kServerNameSize = 32;
inline constexpr size_t kLocationSize = 64;
inline constexpr size_t kRecordSize = 226;
static_assert(kRecordStart + kRecordSize == kDeviceRecordSize);
static_assert(kRecordMac - kRecordStart == 204);
static_assert(kLocation + kLocationSize == kServerStatus);
}  // namespace rec

// Numbers at a field offset of rec::.
inline uint16_t RecordU16(const DeviceRecord& r, size_t off) { return codec::DecodeLE16(&r[off]); }
inline uint32_t RecordU32(const DeviceRecord& r, size_t off) { return codec::DecodeLE32(&r[off]); }
inline void PutRecordU16(DeviceRecord& r, size_t off, uint16_t v) { codec::EncodeLE16(&r[off], v); }
// The text of a field: up to its first zero byte or the field's end.
inline std::string RecordText(const DeviceRecord& r, size_t off, size_t width) {
  size_t n = 0;
  while (n < width && r[off + n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(&r[off]), n);
}
// Copies an answer into a record; bytes an answer shorter than 244 lacks
// are zero, bytes beyond 244 are dropped.
inline DeviceRecord RecordFromAnswer(std::span<const uint8_t> answer) {
  DeviceRecord r{};
  for (size_t i = 0; i < answer.size() && i < r.size(); ++i) r[i] = answer[i];
  return r;
}

}  // namespace discovery
