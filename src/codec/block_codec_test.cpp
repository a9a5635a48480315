/*
 * Pins down the byte-level rules of the configuration codec: checksums, bounded accessors, address
 * parsing and the conversion between the older block and the image. Buffers are often filled with
 * a marker value first, so a byte that should stay untouched shows up if it is written. The
 * conversion tests share a fixture that holds one buffer of each kind.
 */
#include "codec/block_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "codec/config_layout.h"
#include "codec/old_block.h"

namespace config {
namespace {

TEST(Checksum, SumsLittleEndianWordsAndAnOddLastByte) {
  const uint8_t even[] = {0x01, 0x02, 0xFF, 0xFF};  // 0x0201 + 0xFFFF
  // The sum is 0x10200; the carry out of 16 bits is dropped.
  EXPECT_EQ(Sum16(even), 0x0200);
  const uint8_t odd[] = {0x01, 0x02, 0x80};  // 0x0201 + 0x80, the last byte not shifted
  EXPECT_EQ(Sum16(odd), 0x0281);
  EXPECT_EQ(Sum16({}), 0);
}

TEST(Checksum, MadeChecksumHoldsAndAnyChangeBreaksIt) {
  std::vector<uint8_t> data(1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 3);
  uint16_t c = MakeChecksum(data);
  EXPECT_TRUE(ChecksumHolds(c, data));
  EXPECT_EQ(uint16_t(c + Sum16(data)), 0x55AA);
  // Byte 513 is the high half of its word, so flipping its lowest bit moves the sum by 256.
  data[513] ^= 1;
  EXPECT_FALSE(ChecksumHolds(c, data));
  // An all-zero range needs the target itself.
  std::vector<uint8_t> zeros(1024);
  EXPECT_EQ(MakeChecksum(zeros), 0x55AA);
}

TEST(Checksum, BlockChecksumCoversBytesTwoToTheEnd) {
  std::vector<uint8_t> block(kBlockSize);
  block[100] = 0x42;
  block[8191] = 0x07;
  StampBlockChecksum(block);
  EXPECT_TRUE(BlockChecksumHolds(block));
  // Byte 100 is the low half of a word and adds 0x42; byte 8191 is a high half and adds 0x0700.
  // The result is 0x4E68.
  EXPECT_EQ(GetU16(block, 0), uint16_t(0x55AA - 0x42 - 0x0700));
  block[8191] = 0;
  EXPECT_FALSE(BlockChecksumHolds(block));
  // A span shorter than the block is rejected before any sum is taken.
  EXPECT_FALSE(BlockChecksumHolds(std::span<const uint8_t>(block).first(100)));
}

TEST(Accessors, NumbersAreLittleEndianAndStayInsideTheBuffer) {
  std::array<uint8_t, 6> b{};
  PutU32(b, 0, 0x11223344);
  PutU16(b, 4, 0xA1B2);
  EXPECT_EQ(b, (std::array<uint8_t, 6>{0x44, 0x33, 0x22, 0x11, 0xB2, 0xA1}));
  EXPECT_EQ(GetU32(b, 0), 0x11223344u);
  PutU16(b, 5, 0xFFFF);  // would cross the end: not written
  // Four bytes at offset 3 need seven, and the buffer has six; the write is dropped whole, not
  // cut.
  PutU32(b, 3, 0);
  EXPECT_EQ(b[5], 0xA1);
  EXPECT_EQ(GetU16(b, 5), 0);
}

TEST(Accessors, TextIsClearedCutAndUnterminatedWhenFull) {
  std::array<uint8_t, 10> b;
  // The marker shows whether PutText clears its own four bytes and leaves the neighbours alone.
  b.fill(0xEE);
  PutText(b, 1, 4, "ab");
  EXPECT_EQ(b[1], 'a');
  EXPECT_EQ(b[3], 0);
  EXPECT_EQ(b[4], 0);
  EXPECT_EQ(b[5], 0xEE);
  EXPECT_EQ(GetText(b, 1, 4), "ab");
  PutText(b, 1, 4, "abcdefg");
  EXPECT_EQ(GetText(b, 1, 4), "abcd");
  EXPECT_EQ(b[5], 0xEE);  // no terminator written past the field
}

// One text with its expected result and the bytes expected afterwards, which on failure are a mix
// of new values and the starting 9s.
struct DottedCase {
  const char* text;
  bool ok;
  std::array<uint8_t, 4> bytes;  // starting from 9.9.9.9
};

TEST(Dotted, ConvertsAndStopsAtTheFirstBadPart) {
  // The third case covers the lenient reading: blanks and a plus sign are skipped, -1 becomes 255
  // and "7x" ends at the x. The twenty-digit part saturates, so it is above 255 and stops the
  // parse before any byte is stored.
  const DottedCase cases[] = {
      {"192.168.0.1", true, {192, 168, 0, 1}},
      {"", true, {0, 0, 0, 0}},
      {" 10. +20.-1.7x", true, {10, 20, 255, 7}},
      {"10.0.0.300", false, {10, 0, 0, 9}},
      {"10.256.1.1", false, {10, 9, 9, 9}},
      {"1.2.3", false, {1, 2, 3, 9}},  // fewer than four parts: failure like a part above 255
      {"1.2.3.4.5", true, {1, 2, 3, 4}},
      {"99999999999999999999.1.1.1", false, {9, 9, 9, 9}},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 4> b{9, 9, 9, 9};
    EXPECT_EQ(ParseDotted(c.text, b.data()), c.ok) << c.text;
    EXPECT_EQ(b, c.bytes) << c.text;
  }
  std::array<uint8_t, 4> b{10, 0, 0, 255};
  EXPECT_EQ(GetDotted(b, 0), "10.0.0.255");
}

TEST(MacText, SixDecimalPartsOrFailureWithEarlierBytesKept) {
  std::array<uint8_t, 6> m{};
  EXPECT_TRUE(ParseMacText("0.80.194.1.2.3", m.data()));
  EXPECT_EQ(m, (std::array<uint8_t, 6>{0x00, 0x50, 0xC2, 0x01, 0x02, 0x03}));
  EXPECT_EQ(GetMacText(m, 0), "0.80.194.1.2.3");
  EXPECT_FALSE(ParseMacText("9.9.9.9.9.256", m.data()));
  // Five parts were stored before 256 failed; the last byte is still the 3 from the first parse.
  EXPECT_EQ(m, (std::array<uint8_t, 6>{9, 9, 9, 9, 9, 0x03}));
  m.fill(7);
  // Without a dot the whole text is one part, read as 0 up to the colon. It overwrites the first
  // byte, and the second keeps its 7.
  EXPECT_FALSE(ParseMacText("00:50:c2:01:02:03", m.data()));  // one part only
  EXPECT_FALSE(ParseMacText("", m.data()));
  EXPECT_EQ(m[1], 7);
  EXPECT_TRUE(ParseMacText("-1.0.0.0.0.0", m.data()));
  EXPECT_EQ(m[0], 0xFF);
}

// GoogleTest builds a new fixture for each test, so both buffers start zeroed.
class OldBlock : public ::testing::Test {
 protected:
  // Copies no terminating zero; the text ends properly only because old_ is still zero there.
  void SetOldText(size_t off, const char* s) {
    for (size_t i = 0; s[i]; ++i) old_[off + i] = uint8_t(s[i]);
  }
  std::array<uint8_t, kOldBlockSize> old_{};
  std::array<uint8_t, kImageSize> image_{};
};

TEST_F(OldBlock, ReadingConvertsSharedFieldsAndStopsAtABadAddressPart) {
  SetOldText(16, "cam-old");
  SetOldText(165, "admin");
  // The older field has 32 bits and the image field 16; only the low half, 0x0001, is expected to
  // arrive.
  PutU32(old_, 187, 0x00030001);
  SetOldText(192, "10.0.0.300");
  SetOldText(208, "255.255.255.0");
  image_[162 + 3] = 0x77;  // fourth byte of SysIPAddress: untouched by the failed part
  image_[2] = 0x12;        // Version: the older block has none
  OldBlockToImage(old_, image_);
  EXPECT_EQ(GetText(image_, 44, 32), "cam-old");
  EXPECT_EQ(GetText(image_, 140, 12), "admin");
  EXPECT_EQ(GetU16(image_, 160), 0x0001);
  // The first three parts are stored before 300 fails, and the fourth byte keeps its 0x77, which
  // is 119.
  EXPECT_EQ(GetDotted(image_, 162), "10.0.0.119");
  // A bad address does not stop the fields after it from being converted.
  EXPECT_EQ(GetDotted(image_, 166), "255.255.255.0");
  EXPECT_EQ(image_[2], 0x12);
}

TEST_F(OldBlock, WritingBackKeepsUnknownBytesAndTerminatesAddresses) {
  old_.fill(0xAB);
  PutText(image_, 44, 32, "name");
  PutU16(image_, 160, 0xFFFF);
  const uint8_t ip[] = {192, 168, 1, 20};
  std::copy(ip, ip + 4, image_.begin() + 162);
  ImageToOldBlock(image_, old_);
  EXPECT_EQ(GetText(old_, 16, 32), "name");
  // All four bytes are written: the upper two become zero instead of keeping 0xAB.
  EXPECT_EQ(GetU32(old_, 187), 0x0000FFFFu);
  EXPECT_EQ(GetText(old_, 192, 16), "192.168.1.20");
  // The address text has 12 characters, so its terminating zero falls at index 12.
  EXPECT_EQ(old_[192 + 12], 0);
  EXPECT_EQ(old_[192 + 13], 0xAB);  // the rest of the address field stays
  EXPECT_EQ(old_[0], 0xAB);
  EXPECT_EQ(old_[1855], 0xAB);
  // And the round trip gives the same image fields.
  std::array<uint8_t, kImageSize> again{};
  OldBlockToImage(old_, again);
  EXPECT_EQ(GetDotted(again, 162), "192.168.1.20");
  EXPECT_EQ(GetDotted(again, 166), "0.0.0.0");
}

}  // namespace
}  // namespace config
