// Typed access to configuration bytes (the block, the image, the older block,
// the configuration datagrams): the one home of their endian coding, their
// text rules and their checksums. Every accessor takes the buffer as a span
// and checks that the field lies inside it; a field that does not fit reads
// as zero / empty and is not written.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace config {

using Bytes = std::span<uint8_t>;
using ConstBytes = std::span<const uint8_t>;

uint16_t GetU16(ConstBytes b, size_t off);
void PutU16(Bytes b, size_t off, uint16_t v);
uint32_t GetU32(ConstBytes b, size_t off);
void PutU32(Bytes b, size_t off, uint32_t v);

// Text of a fixed-width field: its bytes up to the first zero byte, at most
// `width` of them.
std::string GetText(ConstBytes b, size_t off, size_t width);
// Clears the whole field, then copies the text cut to the width (a text of
// the full width leaves no terminating zero).
void PutText(Bytes b, size_t off, size_t width, std::string_view text);

// "%u.%u.%u.%u" of four bytes at `off`.
std::string GetDotted(ConstBytes b, size_t off);
// "%u.%u.%u.%u.%u.%u" of six bytes at `off`.
std::string GetMacText(ConstBytes b, size_t off);

// Text to four address bytes at `out` (dotted order). An empty text gives
// four zero bytes. Otherwise the text is split at "." and the first four
// parts are read in turn like strtol (leading blanks, optional sign, digits);
// each value goes to the next byte, negative values as their low eight bits.
// A part above 255, or a text of fewer than four parts, ends the conversion
// with false; the bytes written before stay written.
bool ParseDotted(std::string_view text, uint8_t out[4]);

// The same for the six decimal parts of a MAC address text ("0.80.194.1.2.3").
// A part above 255 or fewer than six parts (an empty text included) give
// false, the bytes before staying written.
bool ParseMacText(std::string_view text, uint8_t out[6]);

// The 16-bit sum of a byte range: consecutive little-endian 16-bit words,
// an odd last byte added as 0..255, modulo 65536.
uint16_t Sum16(ConstBytes data);
inline constexpr uint16_t kChecksumTarget = 0x55AA;
// The checksum that makes `data` sound: 0x55AA less its sum.
inline uint16_t MakeChecksum(ConstBytes data) { return uint16_t(kChecksumTarget - Sum16(data)); }
inline bool ChecksumHolds(uint16_t checksum, ConstBytes data) {
  return uint16_t(checksum + Sum16(data)) == kChecksumTarget;
}

// The whole 8192-byte block: its checksum (bytes 0-1) over bytes 2-8191.
bool BlockChecksumHolds(ConstBytes block);
void StampBlockChecksum(Bytes block);

}  // namespace config
