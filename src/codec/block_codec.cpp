/*
 * Reads and writes numbers, text, addresses and checksums at byte offsets in configuration
 * buffers. The accessors first ask Fits whether the field lies inside the buffer, and do nothing
 * or return an empty value if not. Both address parsers share ParseParts and differ in how they
 * treat an empty text. The block checksum is built on Sum16 and leaves out its own two bytes.
 */
#include "codec/block_codec.h"

#include <cstdio>
#include <cstdlib>

#include "codec/coding.h"
#include "codec/config_layout.h"

namespace config {

namespace {

// Subtracts rather than adding off + width, which could wrap. With size 6, offset 5 and width 2,
// one byte is left, so the field does not fit.
bool Fits(size_t size, size_t off, size_t width) { return off <= size && width <= size - off; }

// One part of a dotted text read as strtol reads it: leading white space,
// optional sign, decimal digits; anything else ends the number.
long ReadPart(std::string_view part) {
  // strtol needs a terminating zero, which a part cut from a longer text lacks.
  std::string s(part);
  // A part without digits gives 0, so "1..2.3" reads as 1.0.2.3.
  long v = std::strtol(s.c_str(), nullptr, 10);
  return v;  // out-of-range texts saturate at LONG_MAX / LONG_MIN
}

// Splits at '.' and stores up to `count` parts; false on a part above 255 or
// on fewer than `count` parts.
bool ParseParts(std::string_view text, uint8_t* out, size_t count) {
  size_t i = 0;
  size_t pos = 0;
  while (i < count) {
    size_t dot = text.find('.', pos);
    std::string_view part =
        text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
    long v = ReadPart(part);
    if (v > 255) return false;
    out[i++] = static_cast<uint8_t>(v & 0xFF);
    if (dot == std::string_view::npos) break;
    // After a trailing dot pos equals the text's length, which substr allows: the last part is
    // empty and reads as 0.
    pos = dot + 1;
  }
  return i == count;
}

}  // namespace

uint16_t GetU16(ConstBytes b, size_t off) {
  if (!Fits(b.size(), off, 2)) return 0;
  return codec::DecodeLE16(&b[off]);
}

void PutU16(Bytes b, size_t off, uint16_t v) {
  if (!Fits(b.size(), off, 2)) return;
  codec::EncodeLE16(&b[off], v);
}

uint32_t GetU32(ConstBytes b, size_t off) {
  if (!Fits(b.size(), off, 4)) return 0;
  return codec::DecodeLE32(&b[off]);
}

void PutU32(Bytes b, size_t off, uint32_t v) {
  if (!Fits(b.size(), off, 4)) return;
  codec::EncodeLE32(&b[off], v);
}

std::string GetText(ConstBytes b, size_t off, size_t width) {
  if (!Fits(b.size(), off, width)) return {};
  size_t n = 0;
  while (n < width && b[off + n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(b.data() + off), n);
}

void PutText(Bytes b, size_t off, size_t width, std::string_view text) {
  if (!Fits(b.size(), off, width)) return;
  // Cleared first so that a shorter text leaves no tail of the old one.
  for (size_t i = 0; i < width; ++i) b[off + i] = 0;
  size_t n = text.size() < width ? text.size() : width;
  for (size_t i = 0; i < n; ++i) b[off + i] = static_cast<uint8_t>(text[i]);
}

std::string GetDotted(ConstBytes b, size_t off) {
  if (!Fits(b.size(), off, 4)) return {};
  char s[20];
  std::snprintf(s, sizeof s, "%u.%u.%u.%u", b[off], b[off + 1], b[off + 2], b[off + 3]);
  return s;
}

std::string GetMacText(ConstBytes b, size_t off) {
  if (!Fits(b.size(), off, 6)) return {};
  // The longest text is 18 digits, 5 dots and a zero: 24 bytes.
  char s[32];
  std::snprintf(s, sizeof s, "%u.%u.%u.%u.%u.%u", b[off], b[off + 1], b[off + 2], b[off + 3], b[off + 4],
                b[off + 5]);
  return s;
}

bool ParseDotted(std::string_view text, uint8_t out[4]) {
  if (text.empty()) {
    for (int i = 0; i < 4; ++i) out[i] = 0;
    return true;
  }
  return ParseParts(text, out, 4);
}

bool ParseMacText(std::string_view text, uint8_t out[6]) {
  // Returns before ParseParts, which would store a 0 in the first byte before failing.
  if (text.empty()) return false;
  return ParseParts(text, out, 6);
}

uint16_t Sum16(ConstBytes data) {
  uint32_t sum = 0;
  size_t i = 0;
  // Written as i + 1 < size because size - 1 would wrap on an empty range. A wrap of the 32-bit
  // sum does no harm, as only its low 16 bits are kept.
  for (; i + 1 < data.size(); i += 2) sum += codec::DecodeLE16(&data[i]);
  if (i < data.size()) sum += data[i];
  return uint16_t(sum);
}

bool BlockChecksumHolds(ConstBytes block) {
  // Must come first: subspan past the end of a short block is undefined.
  if (block.size() < kBlockSize) return false;
  return ChecksumHolds(GetU16(block, kChecksumOffset), block.subspan(2, kBlockSize - 2));
}

void StampBlockChecksum(Bytes block) {
  if (block.size() < kBlockSize) return;
  // The sum starts at byte 2, so storing the result does not change what was summed.
  PutU16(block, kChecksumOffset, MakeChecksum(ConstBytes(block).subspan(2, kBlockSize - 2)));
}

}  // namespace config
