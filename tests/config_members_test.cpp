// The configuration members as a host calls them: VARIANT and BSTR rules of
// the named values, the identity properties, MACAddress, the versions and
// the user-table members. No camera is contacted.
#include <gtest/gtest.h>

#include <string>

#include "codec/block_codec.h"
#include "control/gif89a3.h"
#include "platform/com/codepage.h"
#include "platform/com/variant.h"

namespace {

// Calls the control's configuration members directly with COM strings and variants, and checks the
// result codes, the values read back and the bytes stored inside. The ConfigMembers fixture gives
// each test a new control, and its Set, Get and GetText wrap the calls by name. Get and GetText
// start from a marker value, so a call that writes nothing can be told from one that writes an
// empty result. Strings the control hands out belong to the caller; Utf8 attaches them to an owner
// that frees them.
std::string Utf8(BSTR b) {
  com::Bstr owned = com::Bstr::Attach(b);
  return com::Utf16ToUtf8(owned.view());
}

class ConfigMembers : public ::testing::Test {
 protected:
  ConfigMembers() { c.conn.m_sHostName.set("127.0.0.1"); }
  HRESULT Set(const char16_t* name, const com::Variant& v) {
    // The temporary Bstr lives until the end of the full expression, so the name stays valid for
    // the whole call.
    return c.SetConfigValue(com::Bstr(name).get(), v.get());
  }
  VARIANT Get(const char16_t* name) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;  // a marker: left as it came for unknown names
    c.GetConfigValue(com::Bstr(name).get(), &v);
    return v;
  }
  std::string GetText(const char16_t* name) {
    // Stays null if the call writes nothing, which GetText reports as a text of its own, distinct
    // from an empty value.
    BSTR b = nullptr;
    c.GetConfigValueBSTR(com::Bstr(name).get(), &b);
    return b ? Utf8(b) : "<untouched>";
  }
  CGif89a3 c;
};

TEST_F(ConfigMembers, VariantTypes) {
  VARIANT v = Get(u"SysIPAssignment");
  EXPECT_EQ(v.vt, VT_I4);
  v = Get(u"SysLEDControl");
  EXPECT_EQ(v.vt, VT_I2);
  v = Get(u"DeviceType");
  EXPECT_EQ(v.vt, VT_I4);
  // Names are case-sensitive: the lower-case form is unknown, so the marker type is still there.
  v = Get(u"sysname");
  EXPECT_EQ(v.vt, VT_R8);
  // A null name is tolerated when reading, while a null destination is an error.
  EXPECT_EQ(c.GetConfigValue(nullptr, &v), S_OK);
  EXPECT_EQ(c.GetConfigValue(com::Bstr(u"Version").get(), nullptr), E_POINTER);

  // Any integer width (or a boolean) for number names; a reference is followed.
  EXPECT_EQ(Set(u"SysIPAssignment", com::Variant::I4(0x1FFFF)), S_OK);
  // The value is cut to its low 16 bits and comes back unsigned: 0x1FFFF becomes 0xFFFF, that is
  // 65535 and not -1.
  EXPECT_EQ(Get(u"SysIPAssignment").lVal, 0xFFFF);
  // ref only points to this variant, so it has to outlive the SetConfigValue call.
  com::Variant inner = com::Variant::I2(-3);
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &inner.get();
  EXPECT_EQ(c.SetConfigValue(com::Bstr(u"ImageHue").get(), ref), S_OK);
  EXPECT_EQ(Get(u"ImageHue").iVal, -3);
  // Other types are refused and change nothing.
  EXPECT_EQ(Set(u"ImageHue", com::Variant::R8(4.0)), DISP_E_TYPEMISMATCH);
  // A text is not converted, even when it spells a number.
  EXPECT_EQ(Set(u"ImageHue", com::Variant::Str(u"4")), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Set(u"SysName", com::Variant::I4(4)), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Get(u"ImageHue").iVal, -3);
  // A null string is an empty text.
  EXPECT_EQ(Set(u"SysName", com::Variant::Str(u"x")), S_OK);
  // SysName was set to x just before, so the empty text below can only come from this call.
  EXPECT_EQ(Set(u"SysName", com::Variant::NullStr()), S_OK);
  EXPECT_EQ(GetText(u"SysName"), "");
  // Unknown and absent names.
  EXPECT_EQ(Set(u"SysLANPortMac", com::Variant::Str(u"1.2.3.4.5.6")), E_INVALIDARG);
  // Unlike reading, writing under a null name is an error.
  EXPECT_EQ(c.SetConfigValue(nullptr, com::Variant::I2(1).get()), E_INVALIDARG);
  EXPECT_EQ(GetText(u"sysname"), "<untouched>");
}

TEST_F(ConfigMembers, SpecialResultsAndTexts) {
  EXPECT_EQ(Set(u"SysLANDPortMac", com::Variant::Str(u"0.80.194.1.2.300")), S_FALSE);
  // 300 does not fit a byte: the five parts before it are stored, the sixth byte reads 0, and
  // S_FALSE reports the partial result.
  EXPECT_EQ(GetText(u"SysLANPortMac"), "0.80.194.1.2.0");
  EXPECT_EQ(Set(u"SysIPAddress", com::Variant::Str(u"10.0.0.300")), S_OK);  // address failure ignored
  c.conn.RemotePort = 80;
  // Reading the address appends the connection's RemotePort, and the part 300 again reads as 0.
  EXPECT_EQ(GetText(u"SysIPAddress"), "10.0.0.0:80");
  // 64 is one past the last user index, 63.
  EXPECT_EQ(Set(u"UserIndex", com::Variant::I2(64)), E_INVALIDARG);
  EXPECT_EQ(Set(u"UserIndex", com::Variant::I2(5)), S_OK);
  EXPECT_EQ(Get(u"UserIndex").iVal, 5);
  EXPECT_EQ(Set(u"WlanWEPKey", com::Variant::Str(u"abcde")), S_OK);
  // -32763 is 0x8005 as a signed 16-bit number: the top bit plus 5, which matches the length of
  // the key just set.
  EXPECT_EQ(Get(u"WlanWEPFlag").iVal, -32763);
  // Text goes through the code page both ways.
  EXPECT_EQ(Set(u"SysLocation", com::Variant::Str(u"Caf\u00e9")), S_OK);
  // SysLocation starts at offset 76; after C, a and f the accented letter takes the single byte
  // 0xE9.
  EXPECT_EQ(c.config.m_byConfig[76 + 3], 0xE9);
  EXPECT_EQ(GetText(u"SysLocation"), "Caf\u00e9");
}

TEST_F(ConfigMembers, IdentityProperties) {
  EXPECT_EQ(c.put_UserName(com::Bstr(u"someone").get()), S_OK);
  EXPECT_EQ(c.put_UserName(nullptr), S_OK);
  EXPECT_EQ(c.cred.UserName.get(), "");
  c.put_Password(com::Bstr(u"pw").get());
  BSTR b = nullptr;
  c.get_Password(&b);
  EXPECT_EQ(Utf8(b), "pw");
  c.put_DeviceSerialNo(com::Bstr(u"YWRtaW46YWRtaW4=").get());
  // A null serial number leaves the stored one alone, whereas a null user name clears it; clearing
  // the serial number takes an empty string.
  c.put_DeviceSerialNo(nullptr);
  EXPECT_EQ(c.cred.DeviceSerialNo.get(), "YWRtaW46YWRtaW4=");
  c.put_DeviceSerialNo(com::Bstr(u"").get());
  EXPECT_EQ(c.cred.DeviceSerialNo.get(), "");
  EXPECT_EQ(c.get_AuthType(nullptr), E_POINTER);
  c.put_AuthType(7);
  LONG t = 0;
  c.get_AuthType(&t);
  EXPECT_EQ(t, 7);
  c.get_VersionInfo(&b);
  EXPECT_EQ(Utf8(b), "4.54.0.0");
}

TEST_F(ConfigMembers, MacAddressText) {
  struct Case {
    const char16_t* text;
    HRESULT hr;
    std::array<uint8_t, 6> mac;  // starting from 09 x 6
  };
  // Parts are read as decimal numbers from the left. A part over 255 leaves its byte at 9, and
  // missing parts do the same. In the colon form just the leading 00 is taken, so one byte
  // changes. -1 passes and is stored as 0xFF.
  const Case cases[] = {
      {u"0.80.194.1.2.3", S_OK, {0x00, 0x50, 0xC2, 0x01, 0x02, 0x03}},
      {u"0.80.194.1.2.256", S_FALSE, {0x00, 0x50, 0xC2, 0x01, 0x02, 0x09}},
      {u"00:50:C2:01:02:03", S_FALSE, {0x00, 0x09, 0x09, 0x09, 0x09, 0x09}},
      {u"1.2.3", S_FALSE, {1, 2, 3, 9, 9, 9}},
      {u"", S_FALSE, {9, 9, 9, 9, 9, 9}},
      {u"-1.255.0.0.0.0", S_OK, {0xFF, 0xFF, 0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    // Refilled for each case, so a 9 afterwards marks a byte the call did not touch.
    c.conn.m_byCameraMAC.fill(9);
    EXPECT_EQ(c.put_MACAddress(com::Bstr(k.text).get()), k.hr);
    EXPECT_EQ(c.conn.m_byCameraMAC, k.mac);
    BSTR b = nullptr;
    c.get_MACAddress(&b);
    EXPECT_EQ(com::Bstr::Attach(b).view(), std::u16string_view(k.text));  // the text as given
  }
  c.conn.m_byCameraMAC.fill(9);
  EXPECT_EQ(c.put_MACAddress(nullptr), S_OK);
  EXPECT_EQ(c.conn.m_byCameraMAC[0], 9);
}

TEST_F(ConfigMembers, FirmwareVersionOfTheSelectedDevice) {
  c.conn.m_byCurrentDevice[27] = 'a';
  c.conn.m_byCurrentDevice[28] = 19;
  c.conn.m_byCurrentDevice[29] = 1;
  // Index -1 selects m_byCurrentDevice. Its bytes 29, 28 and 27 give major 1, minor 19 and the
  // letter a.
  c.put_FoundIndex(-1);
  BSTR b = nullptr;
  c.GetCSVersion(&b);
  EXPECT_EQ(Utf8(b), "1.19a");
  // Zero-filled, so byte 27 adds no letter; the minor number 5 is padded to two digits, giving
  // 2.05.
  std::array<uint8_t, 244> found{};
  found[28] = 5;
  found[29] = 2;
  c.disc.m_arFoundDev.push_back(found);
  c.put_FoundIndex(0);
  c.GetCSVersion(&b);
  EXPECT_EQ(Utf8(b), "2.05");
  // One device was found, so index 3 is out of range and the version is empty.
  c.put_FoundIndex(3);
  c.GetCSVersion(&b);
  EXPECT_EQ(Utf8(b), "");
}

TEST_F(ConfigMembers, UserTableMembers) {
  auto put = [&](size_t i, const char* name) {
    // A user slot takes 22 bytes from offset 428 on, with the name in its first 12.
    config::PutText(c.config.m_byConfig, 428 + 22 * i, 12, name);
  };
  put(0, "admin");
  put(1, "bob");
  // Slots 2 to 4 stay empty on purpose: the count has to find carol beyond the gap.
  put(5, "carol");
  SHORT n = 0;
  c.GetUserCount(&n);
  EXPECT_EQ(n, 3);
  BSTR name = nullptr, pw = nullptr;
  SHORT priv = 77;
  LONG r = 5;
  // An invalid index gives result 0 and leaves the name, password and privilege as they were.
  c.GetUser(-1, &name, &pw, &priv, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(priv, 77);
  c.DeleteUser(0, &r);
  EXPECT_EQ(r, -1);
  // Exactly 12 characters fill the name field with no room for a terminator, and a null password
  // is stored as an empty one.
  c.AddUser(com::Bstr(u"twelve-chars").get(), nullptr, 3, &r);
  EXPECT_EQ(r, -1);
  // Index 2 is the new account, after bob at 0 and carol at 1; the gap between their old slots
  // does not count.
  c.GetUser(2, &name, &pw, &priv, &r);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(Utf8(name), "twelve-chars");
  EXPECT_EQ(Utf8(pw), "");
  EXPECT_EQ(priv, 3);
  EXPECT_EQ(c.AddUser(nullptr, nullptr, 1, &r), E_INVALIDARG);
  EXPECT_EQ(r, 0);
  c.GetUserCount(&n);
  EXPECT_EQ(n, 3);  // bob, carol, twelve-chars
}

}  // namespace
