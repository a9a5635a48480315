// The camera's own state: block checksum, a written block taking effect,
// the older block's mapping, credentials and the challenge login.
#include "camsim/camera_state.h"

#include <gtest/gtest.h>

#include "camsim/base64.h"
#include "camsim/bytes.h"

namespace camsim {
namespace {

// Uses literal offsets, so the layout is checked apart from the constants the code writes with: 44
// is the name, 140 the admin id, 162 the address, and user record 1 starts at 428 + 22 = 450.
TEST(CameraStateTest, FactoryBlockIsSealedAndCarriesIdentityAndUsers) {
  CameraState::Options opt;
  opt.identity.name = "door";
  opt.identity.ip = {127, 0, 0, 9};
  opt.users = {{"admin", "secret", 1}, {"guest", "g", 0}};
  CameraState st(opt);
  auto b = st.ConfigBlock();
  ASSERT_EQ(b.size(), 8192u);
  EXPECT_EQ(uint16_t(GetLe16(b.data()) + Sum16(b.data() + 2, 8190)), 0x55AA);
  EXPECT_EQ(GetText(b.data() + 44, 32), "door");
  EXPECT_EQ(b[162 + 3], 9);
  EXPECT_EQ(GetText(b.data() + 428 + 22, 12), "guest");
  EXPECT_EQ(GetText(b.data() + 140, 12), "admin");
  auto rec = st.DeviceRecord();
  EXPECT_EQ(GetText(rec.data() + 52, 32), "door");
  EXPECT_TRUE(std::equal(rec.begin() + 204, rec.begin() + 210, opt.identity.mac.begin()));
}

TEST(CameraStateTest, WrittenBlockAppliesOnlyWithSoundChecksum) {
  CameraState st;
  auto b = st.ConfigBlock();
  PutText(b.data() + 44, 32, "renamed");
  PutText(b.data() + 428 + 22, 12, "op");
  PutText(b.data() + 428 + 22 + 12, 8, "pw");
  // The edits above left bytes 0-1 as they were, so the sum no longer fits; the name read next
  // shows that a refused block changes nothing.
  EXPECT_FALSE(st.ApplyConfigBlock(b)) << "stale checksum accepted";
  EXPECT_EQ(GetText(st.DeviceRecord().data() + 52, 32), "camsim");
  CameraState::SealBlock(b);
  ASSERT_TRUE(st.ApplyConfigBlock(b));
  EXPECT_EQ(GetText(st.DeviceRecord().data() + 52, 32), "renamed");
  EXPECT_TRUE(st.CheckUser("op", "pw"));
  EXPECT_TRUE(st.CheckBasic(Base64Encode("op:pw")));
  // One byte short fails on the length, before the checksum is looked at.
  EXPECT_FALSE(st.ApplyConfigBlock(std::span(b).first(8191)));
}

TEST(CameraStateTest, OldBlockMapsSharedFieldsAndKeepsTheRest) {
  CameraState st;
  auto o = st.OldConfigBlock();
  ASSERT_EQ(o.size(), 1856u);
  EXPECT_EQ(GetText(o.data() + 192, 16), "127.0.0.1");
  EXPECT_EQ(GetText(o.data() + 16, 32), "camsim");
  PutText(o.data() + 192, 16, "10.1.2.3");
  PutText(o.data() + 16, 32, "old");
  // Byte 1000 lies outside the mapped fields. The factory pattern there is 0xA0 + 1000 % 7 = 0xA6,
  // so reading back 0x5C shows the written byte was kept.
  o[1000] = 0x5C;
  ASSERT_TRUE(st.ApplyOldConfigBlock(o));
  EXPECT_EQ(st.GetIdentity().ip, (Ipv4{10, 1, 2, 3}));
  EXPECT_EQ(st.GetIdentity().name, "old");
  EXPECT_EQ(st.OldConfigBlock()[1000], 0x5C);
  EXPECT_TRUE(CameraState::BlockChecksumHolds(st.ConfigBlock()));
}

TEST(CameraStateTest, CredentialsAreComparedWhole) {
  CameraState st;  // admin / admin
  EXPECT_TRUE(st.CheckBasic(Base64Encode("admin:admin")));
  // "admin2" fits the 8-byte password, so it fails on comparison rather than on length.
  EXPECT_FALSE(st.CheckBasic(Base64Encode("admin:admin2")));
  EXPECT_FALSE(st.CheckBasic(Base64Encode("admin")));
  EXPECT_FALSE(st.CheckBasic("!!!!"));
  EXPECT_TRUE(st.CheckKey(Base64Encode("admin:admin")));
  EXPECT_FALSE(st.CheckKey(""));
}

TEST(CameraStateTest, LoginResponseMatchesOnlyTheRightUser) {
  CameraState st;
  Challenge ch = st.NewChallenge();
  auto good = LoginResponse(MakeCredentialBlock("admin", "admin"), ch);
  auto bad = good;
  // Flips one bit in the last of the 20 bytes, so a comparison that stopped early would be caught.
  bad[19] ^= 0x10;
  EXPECT_TRUE(st.CheckLoginResponse(good));
  EXPECT_FALSE(st.CheckLoginResponse(bad));
  // A worked byte: block 0x00, challenge bytes 0x0F (pass 0) and mask 0xFF:
  // 0x00 ^ 0x0F = 0x0F, low half selected (bit 0 set) -> 0x00, high half not.
  Challenge c{};
  c[0] = 0x0F;
  c[40] = 0xFF;
  EXPECT_EQ(LoginResponse(CredentialBlock{}, c, 0)[0], 0x00);
  // Bit 3 of 0x0F is set in the low half and clear in the high half, just as bit 0 is, so the
  // result is the same.
  EXPECT_EQ(LoginResponse(CredentialBlock{}, c, 3)[0], 0x00);
  c[0] = 0x1E;  // bit 0 of low half clear, bit 0 of high half (0x10) set
  EXPECT_EQ(LoginResponse(CredentialBlock{}, c, 0)[0], 0xEE);
}

TEST(CameraStateTest, ClockRunsFromTheSetTimeAndFactoryResetRestores) {
  CameraState st;
  st.SetClock(DateTime{2004, 11, 5, 12, 34, 56});
  DateTime t = st.Now();
  EXPECT_EQ(t.year, 2004);
  EXPECT_EQ(t.month, 11);
  EXPECT_EQ(t.date, 5);
  EXPECT_EQ(t.hour, 12);
  // Counts seconds across a minute change: 12:35:00 gives 0 - 56 + 60 = 4 and fails, where the
  // seconds alone would give -56 and pass.
  EXPECT_LE(t.second - 56 + 60 * (t.minute - 34), 2);
  st.SetIo(IoState{0, 0, 1, 1, 1, 1});
  st.SetUsers({{"x", "y", 0}});
  uint64_t gen = st.ResetGeneration();
  st.FactoryReset();
  EXPECT_GT(st.ResetGeneration(), gen);
  EXPECT_EQ(st.Io(), IoState{});
  EXPECT_EQ(st.Users().size(), 1u);
  EXPECT_EQ(st.Users()[0].name, "admin");
  // The default options leave set_clock false, so the reset puts the offset to 0 and the host's
  // own time returns.
  EXPECT_NE(st.Now().year, 2004);
}

}  // namespace
}  // namespace camsim
