#include "codec/coding.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace codec {
namespace {

using Bytes = std::vector<uint8_t>;

// Byte order on the wire, and the top bytes set (a decoder that shifts a
// promoted int into the sign bit is caught by the sanitizer build).
TEST(Coding, ByteOrdersAndHighBytes) {
  struct Case {
    uint32_t v;
    Bytes le32, le16, be16;
  } cases[] = {
      {0x01020304, {4, 3, 2, 1}, {4, 3}, {3, 4}},
      {0xFFFEFDFC, {0xFC, 0xFD, 0xFE, 0xFF}, {0xFC, 0xFD}, {0xFD, 0xFC}},
      {0x80000080, {0x80, 0, 0, 0x80}, {0x80, 0}, {0, 0x80}},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 4> b{};
    EncodeLE32(b.data(), c.v);
    EXPECT_EQ(Bytes(b.begin(), b.end()), c.le32) << std::hex << c.v;
    EXPECT_EQ(DecodeLE32(b.data()), c.v);
    const auto low = static_cast<uint16_t>(c.v);
    EncodeLE16(b.data(), low);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 2), c.le16);
    EXPECT_EQ(DecodeLE16(b.data()), low);
    EncodeBE16(b.data(), low);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 2), c.be16);
    EXPECT_EQ(DecodeBE16(b.data()), low);
    Bytes appended{9};
    AppendLE16(appended, low);
    EXPECT_EQ(appended, (Bytes{9, c.le16[0], c.le16[1]}));
  }
}

}  // namespace
}  // namespace codec
