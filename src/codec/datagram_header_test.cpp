/*
 * Pins the datagram header's byte layout from both directions: one test builds a datagram with
 * payload, compares it byte for byte and reads it back through DatagramView, and the other reads a
 * datagram too short for a header.
 */
#include "codec/datagram_header.h"

#include <gtest/gtest.h>

namespace discovery {
namespace {

TEST(DatagramHeader, BuildsTheWireBytes) {
  Header h;
  h.seq = 0x1234;
  h.command = static_cast<uint16_t>(Command::kPasswordCheck);
  h.mac = {0x00, 0x50, 0xC2, 0x01, 0x02, 0x03};
  h.address = {10, 0, 0, 1};
  h.status = kStatusAuthWanted;
  const uint8_t payload[] = {0xAA, 0xBB};
  auto d = BuildDatagram(h, payload);
  const std::vector<uint8_t> want = {0xFD, 0xFD, 0x12, 0x34, 0x00, 0x13, 0x00, 0x50, 0xC2, 0x01,
                                     0x02, 0x03, 10,   0,    0,    1,    0x00, 0x01, 0xAA, 0xBB};
  EXPECT_EQ(d, want);

  DatagramView v(d);
  EXPECT_TRUE(v.HasHeader());
  EXPECT_TRUE(v.HasMagic());
  EXPECT_EQ(v.Seq(), 0x1234);
  EXPECT_EQ(v.CommandCode(), 19);
  EXPECT_EQ(v.MacAddress(), h.mac);
  EXPECT_EQ(v.Address(), h.address);
  EXPECT_EQ(v.Status(), 256);
  EXPECT_EQ(v.Payload().size(), 2u);
  EXPECT_TRUE(v.Answers(0x1234, h.mac));
  EXPECT_FALSE(v.Answers(0x1235, h.mac));
  // The MAC is compared literally: FF x 6 is no wildcard here, so a single camera's answer does
  // not match it.
  EXPECT_FALSE(v.Answers(0x1234, kEveryCamera));
}

TEST(DatagramHeader, ShortDatagramReadsAsZeroAndAnswersNothing) {
  const uint8_t shortone[] = {0xFD, 0xFD, 0x00, 0x07};
  DatagramView v(shortone);
  EXPECT_FALSE(v.HasHeader());
  // Bytes 2-3 are present, so the sequence still reads 7, yet Answers(7) refuses because the
  // header is incomplete.
  EXPECT_EQ(v.Seq(), 7);
  EXPECT_EQ(v.Status(), 0);
  EXPECT_FALSE(v.Answers(7));
  EXPECT_TRUE(v.Payload().empty());
}

}  // namespace
}  // namespace discovery
