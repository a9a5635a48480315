// Frames and records of the discovery protocols, from bytes alone.
#include <gtest/gtest.h>

#include <cstring>

#include "discovery/broadcast_search.h"
#include "discovery/broadcast_setup.h"
#include "discovery/found_device.h"
#include "discovery/login_answer.h"
#include "discovery/multicast.h"
#include "discovery/tcp_probe.h"

namespace discovery {
namespace {

using Bytes = std::vector<uint8_t>;
const std::array<uint8_t, 6> kMac{0x00, 0x50, 0xC2, 0x01, 0x02, 0x03};
const std::array<uint8_t, 4> kHost{192, 168, 0, 20};
// Eleven bytes, of which the datagrams in these tests carry the first ten; the last stays zero.
const LocalUUID kUUID{0x00, 0x50, 0xC2, 0xAA, 0xBB, 0xCC, 10, 77, 0, 1, 0};

// The sequence goes out high byte first, so 0x0102 becomes 01 02 at bytes 2-3. Apart from it, the
// two requests differ only in their last two bytes.
TEST(Frames, SearchAndProbeRequests) {
  const auto s = SearchRequest(0x0102);
  EXPECT_EQ(Bytes(s.begin(), s.end()), (Bytes{0xFD, 0xFD, 0x01, 0x02, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
  const auto p = ProbeRequest(0xABCD);
  EXPECT_EQ(Bytes(p.begin(), p.end()), (Bytes{0xFD, 0xFD, 0xAB, 0xCD, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0, 0, 0, 0, 0x77, 0x77}));
}

TEST(Frames, SetAddressCarriesAddressMaskAndGateway) {
  const auto d = SetAddressRequest(9, kMac, {10, 0, 0, 1}, {255, 255, 255, 0}, {0, 0, 0, 0});
  ASSERT_EQ(d.size(), 26u);
  // Low byte of the command, which fills bytes 4-5 with the high byte first.
  EXPECT_EQ(d[5], 3);
  EXPECT_EQ(Bytes(d.begin() + 6, d.begin() + 12), Bytes(kMac.begin(), kMac.end()));
  EXPECT_EQ(Bytes(d.begin() + 12, d.begin() + 16), (Bytes{10, 0, 0, 1}));
  // Two zero bytes end the header; the mask starts at 18 and the gateway at 22.
  EXPECT_EQ(Bytes(d.begin() + 16, d.end()), (Bytes{0, 0, 255, 255, 255, 0, 0, 0, 0, 0}));
}

TEST(Frames, PasswordCheckCarriesTheLoginAnswer) {
  std::array<uint8_t, 80> challenge{};
  // The step 37 is odd, so the 80 bytes all differ even though they wrap at 256 (i = 7 gives 264,
  // stored as 8). A challenge byte read from the wrong place is therefore a different value.
  for (size_t i = 0; i < challenge.size(); ++i) challenge[i] = static_cast<uint8_t>(i * 37 + 5);
  const auto d = PasswordCheckRequest(3, kMac, kHost, "admin", "secret", challenge);
  ASSERT_EQ(d.size(), 38u);
  EXPECT_EQ(d[5], 19);
  EXPECT_EQ(Bytes(d.begin() + 12, d.begin() + 16), (Bytes{192, 168, 0, 20}));
  // Computed by the same function the request uses, so this checks where the answer sits in the
  // frame; its content is tested below.
  const auto a = LoginAnswer("admin", "secret", challenge);
  EXPECT_EQ(Bytes(d.begin() + 18, d.end()), Bytes(a.begin(), a.end()));
}

// The login answer of a zero challenge is the credential block itself; with
// a challenge it differs and names beyond 12 / passwords beyond 8 do not count.
TEST(Frames, LoginAnswerUsesTwelvePlusEightBytes) {
  std::array<uint8_t, 80> zero{};
  const auto z = LoginAnswer("admin", "pw", zero);
  // Compared as 20 raw bytes because the block contains zeros: "admin" padded to 12, then "pw"
  // padded to 8.
  EXPECT_EQ(std::memcmp(z.data(), "admin\0\0\0\0\0\0\0pw\0\0\0\0\0\0", 20), 0);
  std::array<uint8_t, 80> ch{};
  ch.fill(0x5A);
  EXPECT_EQ(LoginAnswer("abcdefghijkl-long", "12345678-long", ch),
            LoginAnswer("abcdefghijkl", "12345678", ch));
  EXPECT_NE(LoginAnswer("admin", "pw", ch), z);
}

TEST(Multicast, PasswordRequestOfFiveAndFourCharacters) {
  const auto d = McPasswordRequest(kUUID, kMac, kHost, "admin", "abcd");
  // 28 bytes come before the text, and the text takes 5 + 2 + 4 = 11, which is also the value
  // expected at byte 24.
  ASSERT_EQ(d.size(), 39u);
  EXPECT_EQ(d[0], 3);
  EXPECT_EQ(Bytes(d.begin() + 1, d.begin() + 11), Bytes(kUUID.begin(), kUUID.begin() + 10));
  EXPECT_EQ(Bytes(d.begin() + 11, d.begin() + 17), Bytes(kMac.begin(), kMac.end()));
  EXPECT_EQ(Bytes(d.begin() + 17, d.begin() + 21), Bytes(kHost.begin(), kHost.end()));
  EXPECT_EQ(Bytes(d.begin() + 21, d.begin() + 28), (Bytes{4, 0, 0, 11, 0, 0, 0}));
  // The two bytes 0x55 0xAA stand between name and password.
  EXPECT_EQ(Bytes(d.begin() + 28, d.end()), (Bytes{'a', 'd', 'm', 'i', 'n', 0x55, 0xAA, 'a', 'b', 'c', 'd'}));
}

TEST(Multicast, SetAddressRequestTextsAndLimits) {
  const auto d = McSetAddressRequest(kUUID, kMac, kHost, "10.0.0.9", "255.255.255.0", "0.0.0.0");
  // 60 fixed bytes, then the address text without a closing zero; its length, 8, is expected at
  // byte 56.
  ASSERT_EQ(d.size(), 60u + 8u);
  EXPECT_EQ(d[0], 5);
  EXPECT_EQ(d[21], 1);
  // Mask and gateway are zero-terminated texts in 16-byte fields, at 24-39 and 40-55.
  EXPECT_STREQ(reinterpret_cast<const char*>(&d[24]), "255.255.255.0");
  EXPECT_STREQ(reinterpret_cast<const char*>(&d[40]), "0.0.0.0");
  EXPECT_EQ(d[56], 8);
  EXPECT_EQ(std::string(d.begin() + 60, d.end()), "10.0.0.9");
  // A mask text longer than its field is cut so the field still ends in zero.
  const auto l = McSetAddressRequest(kUUID, kMac, kHost, "1.2.3.4", "255.255.255.255.1234", "");
  // Fifteen characters are kept, and byte 39, the last of the field, holds the zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&l[24])), "255.255.255.255");
  EXPECT_EQ(l[39], 0);
}

// A search answer as a camera sends it.
Bytes McAnswer(std::string_view name, int32_t name_len, uint8_t kind = 1) {
  // The zero fill also ends the mask and gateway texts, which are copied below without their
  // terminators.
  Bytes a(72 + name.size(), 0);
  a[0] = 7;
  std::memcpy(&a[1], kUUID.data(), 10);
  const uint8_t mac[6] = {0, 0x50, 0xC2, 9, 8, 7};
  std::memcpy(&a[11], mac, 6);
  const uint8_t ip[4] = {10, 77, 0, 10};
  std::memcpy(&a[17], ip, 4);
  std::memcpy(&a[24], "255.255.255.0", 13);
  std::memcpy(&a[40], "10.77.0.1", 9);
  // The parser requires 2 and 1 in these two bytes; AnswersThatDoNotCount changes each in turn.
  a[56] = 2;
  a[57] = 1;
  a[58] = kind;
  // Low byte first, and independent of the name's real size, so a test can announce a false
  // length: -4 is stored as FC FF FF FF.
  for (int i = 0; i < 4; ++i) a[68 + i] = static_cast<uint8_t>(static_cast<uint32_t>(name_len) >> (8 * i));
  std::memcpy(&a[72], name.data(), name.size());
  return a;
}

TEST(Multicast, RecordFromAnswer) {
  DeviceRecord r;
  ASSERT_TRUE(RecordFromMcAnswer(McAnswer("lobby", 5), kUUID, 3, &r));
  EXPECT_EQ(RecordU16(r, 0), 2);
  EXPECT_EQ(MacText(r), "0.80.194.9.8.7");
  // The answer's single address is expected in three fields of the record.
  EXPECT_EQ(DottedText(r, rec::kAddress), "10.77.0.10");
  EXPECT_EQ(DottedText(r, rec::kMcastAddress), "10.77.0.10");
  EXPECT_EQ(DottedText(r, rec::kIPAddress), "10.77.0.10");
  EXPECT_EQ(DottedText(r, rec::kSubnetMask), "255.255.255.0");
  EXPECT_EQ(DottedText(r, rec::kGateway), "10.77.0.1");
  EXPECT_EQ(RecordText(r, rec::kServerModel, 32), "QRB417");
  EXPECT_EQ(RecordText(r, rec::kServerName, 32), "lobby");
  EXPECT_EQ(RecordText(r, rec::kLocation, 64), "");
  // The status is the third argument of the call, not something read from the answer.
  EXPECT_EQ(RecordU16(r, rec::kServerStatus), 3);
  // This is 0xC7C8, the flags for kind 1. Kind 9 below gives 0xE7C8, which differs only in bit 13.
  EXPECT_EQ(ProtocolText(r), "1100011111001000");
  ASSERT_TRUE(RecordFromMcAnswer(McAnswer("x", 1, 9), kUUID, 0, &r));
  EXPECT_EQ(RecordU16(r, rec::kProtocol), 0xE7C8);
}

TEST(Multicast, NameRules) {
  struct Case {
    std::string name;
    int32_t len;
    std::string want;
  } cases[] = {
      {"", 0, "QRB417"},
      {"abc", -4, "QRB417"},
      {std::string(40, 'n'), 40, std::string(31, 'n')},  // the field holds 32 bytes
      {"short", 200, "short"},                           // cut at the datagram's end
  };
  // A length of zero or less falls back to the model text. Otherwise the name is limited both by
  // the field, 31 characters and a zero, and by the bytes that arrived: 200 announced with 5
  // present gives those 5.
  for (const auto& c : cases) {
    DeviceRecord r;
    ASSERT_TRUE(RecordFromMcAnswer(McAnswer(c.name, c.len), kUUID, 0, &r)) << c.name;
    EXPECT_EQ(RecordText(r, rec::kServerName, 32), c.want) << c.name;
  }
}

TEST(Multicast, AnswersThatDoNotCount) {
  DeviceRecord r;
  // Each variant spoils one thing in an otherwise valid answer, so a failure points to the one
  // check that did not work.
  auto wrong_type = McAnswer("a", 1);
  wrong_type[0] = 4;
  auto other_uuid = McAnswer("a", 1);
  // Byte 10 is the last of the ten UUID bytes at 1-10, so a comparison that stopped early would
  // accept this answer.
  other_uuid[10] ^= 1;
  auto mark_a = McAnswer("a", 1);
  mark_a[56] = 3;
  auto mark_b = McAnswer("a", 1);
  mark_b[57] = 0;
  auto too_short = McAnswer("a", 1);
  // Bytes 0-57 remain, so type, UUID and both marks are still right and only the length can cause
  // the refusal.
  too_short.resize(58);
  for (const auto& a : {wrong_type, other_uuid, mark_a, mark_b, too_short})
    EXPECT_FALSE(RecordFromMcAnswer(a, kUUID, 0, &r));
}

TEST(LocalUUID, TextRoundTripAndRefusals) {
  const LocalUUID u{0, 80, 194, 1, 2, 3, 192, 168, 0, 10, 0};
  EXPECT_EQ(LocalUUIDText(u), "0.80.194.1.2.3.192.168.0.10");
  LocalUUID back{};
  ASSERT_TRUE(ParseLocalUUID("0.80.194.1.2.3.192.168.0.10", &back));
  // Compares all eleven bytes; the text has ten numbers, and the eleventh byte is zero on both
  // sides.
  EXPECT_EQ(back, u);
  // A leading space is accepted, and 266 - 256 = 10.
  ASSERT_TRUE(ParseLocalUUID(" 1.2.3.4.5.6.7.8.9.266", &back));
  EXPECT_EQ(back[9], 10);  // kept to its low eight bits
  // Starts with a known value, so the last check shows that a refused text leaves the output as it
  // was.
  LocalUUID keep = u;
  EXPECT_FALSE(ParseLocalUUID("1.2.3", &keep));
  EXPECT_FALSE(ParseLocalUUID("1.2.3.4.5.6.7.8.9.10.11", &keep));
  EXPECT_FALSE(ParseLocalUUID("", &keep));
  EXPECT_EQ(keep, u);
}

TEST(FoundDevice, VersionProtocolAndMacTexts) {
  DeviceRecord r{};
  // Stored in reverse order of the text: letter 'a' at +1, minor 19 at +2, major 1 at +3.
  const uint8_t rom[4] = {0, 0x61, 19, 1};
  std::memcpy(&r[rec::kROMVersion], rom, 4);
  EXPECT_EQ(VersionText(r, rec::kROMVersion), "1.19a");
  r[rec::kROMVersion + 1] = 0;
  EXPECT_EQ(VersionText(r, rec::kROMVersion), "1.19");
  r[rec::kFWVersion + 3] = 2;
  r[rec::kFWVersion + 2] = 5;
  EXPECT_EQ(VersionText(r, rec::kFWVersion), "2.05");
  const uint8_t hw[4] = {0, 'C', 'B', 'A'};
  std::memcpy(&r[rec::kHWVersion], hw, 4);
  EXPECT_EQ(HWVersionText(r), "ABC");
  // The zero is in the middle of the text, so 'C' is dropped too although its byte is still set.
  r[rec::kHWVersion + 2] = 0;
  EXPECT_EQ(HWVersionText(r), "A");
  PutRecordU16(r, rec::kProtocol, 0xC7C8);
  EXPECT_EQ(ProtocolText(r), "1100011111001000");
  const uint8_t mac[6] = {0, 80, 194, 1, 2, 3};
  std::memcpy(&r[rec::kMac], mac, 6);
  EXPECT_EQ(MacText(r), "0.80.194.1.2.3");
}

}  // namespace
}  // namespace discovery

namespace discovery {
namespace {

// Answers of any length and content: the parser reads only what arrived.
TEST(Multicast, RandomAnswersNeverReadPastTheirEnd) {
  // A fixed seed gives the same answers on every run, so a failing round can be repeated.
  uint32_t x = 12345;
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> a(next() % 200);
    // The top byte is used because the low bits of such a generator repeat after short periods.
    for (auto& b : a) b = static_cast<uint8_t>(next() >> 24);
    // More than 57 bytes are needed for the writes to indexes 56 and 57 below. Sizes run from 0 to
    // 199, so some of these answers still end before the name at 72.
    if (a.size() > 57 && round % 2) {  // often a well-formed head, so the name path runs
      a[0] = 7;
      std::memcpy(&a[1], kUUID.data(), 10);
      a[56] = 2;
      a[57] = 1;
    }
    DeviceRecord r;
    if (RecordFromMcAnswer(a, kUUID, 0, &r)) {
      const std::string name = RecordText(r, rec::kServerName, 32);
      // The 32-byte field keeps one byte for the closing zero, whatever length the answer
      // announced.
      EXPECT_LE(name.size(), 31u);
    }
  }
}

}  // namespace
}  // namespace discovery
