// Fixed-width numbers in byte buffers: the one place that knows the byte
// orders of the camera formats. Numbers are little-endian unless a format
// says otherwise (the datagram header's sequence and command are
// big-endian).
//
// The caller holds the bytes: `p` points at least at the number's width.
// Readers that must survive a short buffer check its size first (or use the
// span accessors of the format's own header, which do).
#pragma once
#include <cstdint>
#include <vector>

namespace codec {

inline void EncodeLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void EncodeLE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline void EncodeBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

inline uint16_t DecodeLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

inline uint32_t DecodeLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline uint16_t DecodeBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Appends the number's bytes, for requests built piece by piece.
inline void AppendLE16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace codec
