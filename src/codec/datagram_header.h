// The 18-byte header that starts every camera datagram on UDP port 62976,
// requests and answers alike, described once here with typed accessors.
//
//   offset width  content
//        0     2  magic FD FD
//        2     2  sequence number, big-endian (the configuration transfer
//                 carries its chunk number here)
//        4     2  command, big-endian
//        6     6  MAC: the target (FF x 6: every camera) or, in an answer,
//                 the answering camera's
//       12     4  IPv4 address in dotted order
//       16     2  requests: zero or the command's trailer (e.g. 77 77);
//                 answers: a status, little-endian (256 is the bytes 00 01)
//
// Parsers take bytes and never touch a socket.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/coding.h"

namespace discovery {

inline constexpr uint16_t kDatagramPort = 62976;
inline constexpr char kBroadcastAddress[] = "255.255.255.255";

namespace hdr {
inline constexpr size_t kMagic = 0;
inline constexpr size_t kSeq = 2;
inline constexpr size_t kCommand = 4;
inline constexpr size_t kMac = 6;
inline constexpr size_t kAddress = 12;
inline constexpr size_t kStatus = 16;  // also the request trailer
inline constexpr size_t kSize = 18;
static_assert(kStatus + 2 == kSize);
inline constexpr uint8_t kMagicByte = 0xFD;
}  // namespace hdr

// Command codes (header bytes 4-5).
enum class Command : uint16_t {
  kSearch = 1,
  kSetAddress = 3,
  kReset = 4,
  kFactoryReset = 5,
  kRequestDownload = 6,
  kReadConfig = 11,
  kWriteConfig = 12,
  kAuthQuery = 18,
  kPasswordCheck = 19,
  kSetTime = 30,
  kGetTime = 31,
  kSetImage = 32,
};

// Statuses and trailers as 16-bit values of bytes 16-17 (little-endian).
inline constexpr uint16_t kStatusDone = 0;
inline constexpr uint16_t kStatusAuthWanted = 256;  // bytes 00 01
inline constexpr uint16_t kAnswerSearch = 2;        // search answer type, bytes 02 00
inline constexpr uint16_t kTrailer7777 = 0x7777;

using Mac = std::array<uint8_t, 6>;
using IPv4 = std::array<uint8_t, 4>;
inline constexpr Mac kEveryCamera{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The fields of a header, for building one.
struct Header {
  uint16_t seq = 0;
  uint16_t command = 0;
  Mac mac{};
  IPv4 address{};
  uint16_t status = 0;  // bytes 16-17, little-endian
};

// Writes the 18 header bytes at out[0..17]; out must hold at least 18 bytes.
inline void WriteHeader(std::span<uint8_t> out, const Header& h) {
  out[hdr::kMagic] = hdr::kMagicByte;
  out[hdr::kMagic + 1] = hdr::kMagicByte;
  codec::EncodeBE16(&out[hdr::kSeq], h.seq);
  codec::EncodeBE16(&out[hdr::kCommand], h.command);
  for (size_t i = 0; i < 6; ++i) out[hdr::kMac + i] = h.mac[i];
  for (size_t i = 0; i < 4; ++i) out[hdr::kAddress + i] = h.address[i];
  codec::EncodeLE16(&out[hdr::kStatus], h.status);
}

// A whole datagram: the header followed by payload.
inline std::vector<uint8_t> BuildDatagram(const Header& h, std::span<const uint8_t> payload = {}) {
  std::vector<uint8_t> d(hdr::kSize + payload.size());
  WriteHeader(d, h);
  for (size_t i = 0; i < payload.size(); ++i) d[hdr::kSize + i] = payload[i];
  return d;
}

// Read-only view of a received datagram. Every accessor is safe on a short
// datagram: HasHeader() tells whether the 18 bytes are there, and fields
// beyond the end read as zero.
class DatagramView {
 public:
  explicit DatagramView(std::span<const uint8_t> bytes) : b_(bytes) {}
  bool HasHeader() const { return b_.size() >= hdr::kSize; }
  bool HasMagic() const { return at(0) == hdr::kMagicByte && at(1) == hdr::kMagicByte; }
  uint16_t Seq() const { return codec::DecodeBE16(Pair(hdr::kSeq).data()); }
  uint16_t CommandCode() const { return codec::DecodeBE16(Pair(hdr::kCommand).data()); }
  Mac MacAddress() const {
    Mac m{};
    for (size_t i = 0; i < 6; ++i) m[i] = at(hdr::kMac + i);
    return m;
  }
  IPv4 Address() const {
    IPv4 a{};
    for (size_t i = 0; i < 4; ++i) a[i] = at(hdr::kAddress + i);
    return a;
  }
  uint16_t Status() const { return codec::DecodeLE16(Pair(hdr::kStatus).data()); }
  std::span<const uint8_t> Payload() const {
    return b_.size() > hdr::kSize ? b_.subspan(hdr::kSize) : std::span<const uint8_t>();
  }
  // The sequence bytes and, where the caller asks, the MAC equal the
  // request's: the answer belongs to it.
  bool Answers(uint16_t seq) const { return HasHeader() && Seq() == seq; }
  bool Answers(uint16_t seq, const Mac& mac) const { return Answers(seq) && MacAddress() == mac; }

 private:
  uint8_t at(size_t i) const { return i < b_.size() ? b_[i] : 0; }
  std::array<uint8_t, 2> Pair(size_t i) const { return {at(i), at(i + 1)}; }
  std::span<const uint8_t> b_;
};

}  // namespace discovery
