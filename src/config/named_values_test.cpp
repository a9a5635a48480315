/*
 * Pins each tested name to the bytes it stands for. Values go in through SetTextValue and
 * SetNumberValue and are checked through the getters or at fixed offsets in the raw image, so a
 * wrong offset shows even when writing and reading agree with each other. The steps inside one
 * case build on what the earlier steps left behind, so their order matters, while the case loop
 * clears the shared image between cases. The closing test feeds pseudo-random input and checks
 * only that texts stay readable and short enough.
 */
#include "config/named_values.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "codec/block_codec.h"

namespace config {
namespace {

// The fixture owns the one image that the helpers and cases work on. img() is a view of its bytes
// and not a copy, so a later setter call shows through it at once.
class NamedValues : public ::testing::Test {
 public:  // the case table's functions reach in
  std::span<uint8_t> img() { return image_.m_byConfig; }
  // A missing value is recorded as a failure but the test goes on with -999999, which lies outside
  // the 16-bit range and so cannot pass for the content of a 16-bit field.
  int32_t Num(const char* name) {
    auto v = GetNumberValue(image_, name);
    EXPECT_TRUE(v.has_value()) << name;
    return v ? v->value : -999999;
  }
  // The default port is the one value that adds no suffix, so address checks that don't care about
  // the port can leave it out.
  std::string Text(const char* name, int32_t port = 8481) {
    auto v = GetTextValue(image_, name, port);
    EXPECT_TRUE(v.has_value()) << name;
    return v.value_or("<none>");
  }
  session::ConfigImage image_;
};

// Names whose handling differs from "the field of the same name, by type".
TEST_F(NamedValues, SpecialNames) {
  // `run` is a plain function pointer, so the lambdas cannot capture anything; the fixture has to
  // come in as `t`.
  struct Case {
    const char* what;
    void (*run)(NamedValues& t);
  };
  const Case cases[] = {
      {"MAC flag: read as SysLANPortMacFlag, written as SysPPPoELANPortMacFlag",
       [](NamedValues& t) {
         // Both names reach the 16-bit word at offset 380, but each works in one direction only:
         // the setter's name is unknown to the getter and the getter's name to the setter.
         EXPECT_EQ(SetNumberValue(t.image_, "SysPPPoELANPortMacFlag", 7), SetOutcome::kDone);
         EXPECT_EQ(GetU16(t.img(), 380), 7);
         EXPECT_EQ(t.Num("SysLANPortMacFlag"), 7);
         EXPECT_EQ(SetValueKind("SysLANPortMacFlag"), std::nullopt);
         EXPECT_EQ(GetNumberValue(t.image_, "SysPPPoELANPortMacFlag"), std::nullopt);
       }},
      {"MAC: read as SysLANPortMac, written as SysLANDPortMac",
       [](NamedValues& t) {
         EXPECT_EQ(SetTextValue(t.image_, "SysLANDPortMac", "0.80.194.1.2.3"), SetOutcome::kDone);
         EXPECT_EQ(t.Text("SysLANPortMac"), "0.80.194.1.2.3");
         EXPECT_EQ(SetValueKind("SysLANPortMac"), std::nullopt);
         // Parts are stored as they are parsed. Here the five parts before 300 equal the bytes
         // already there, so the address looks untouched; the next call, "9.9.9", makes the
         // partial write visible by replacing only the first three bytes.
         EXPECT_EQ(SetTextValue(t.image_, "SysLANDPortMac", "0.80.194.1.2.300"), SetOutcome::kBadMacPart);
         EXPECT_EQ(t.Text("SysLANPortMac"), "0.80.194.1.2.3");
         EXPECT_EQ(SetTextValue(t.image_, "SysLANDPortMac", "9.9.9"), SetOutcome::kBadMacPart);
         EXPECT_EQ(t.Text("SysLANPortMac"), "9.9.9.1.2.3");
         // An empty text has no part to store, so it is refused with all six bytes as they were.
         EXPECT_EQ(SetTextValue(t.image_, "SysLANDPortMac", ""), SetOutcome::kBadMacPart);
         EXPECT_EQ(t.Text("SysLANPortMac"), "9.9.9.1.2.3");
       }},
      {"SysIPAddress carries the port unless it is 8481",
       [](NamedValues& t) {
         SetTextValue(t.image_, "SysIPAddress", "10.1.2.3");
         EXPECT_EQ(t.Text("SysIPAddress", 8481), "10.1.2.3");
         EXPECT_EQ(t.Text("SysIPAddress", 80), "10.1.2.3:80");
         SetTextValue(t.image_, "SysSubnetMask", "255.255.0.0");
         EXPECT_EQ(t.Text("SysSubnetMask", 80), "255.255.0.0");
         // 10, 1 and 2 are written over equal values and 999 is refused, so the fourth byte keeps
         // its old 3.
         SetTextValue(t.image_, "SysIPAddress", "10.1.2.999");  // failure ignored, earlier bytes stored
         EXPECT_EQ(t.Text("SysIPAddress"), "10.1.2.3");
         // An empty address clears all four bytes, unlike an empty MAC, which leaves its bytes
         // alone.
         SetTextValue(t.image_, "SysIPAddress", "");
         EXPECT_EQ(t.Text("SysIPAddress"), "0.0.0.0");
       }},
      {"SysIPAssignment reads wide and unsigned; DeviceType all 32 bits",
       [](NamedValues& t) {
         // The same 16 bits 0xFFFE read as 65534 through the unsigned SysIPAssignment and as -2
         // through the signed SysLEDControl further down.
         SetNumberValue(t.image_, "SysIPAssignment", 0xFFFE);
         auto v = GetNumberValue(t.image_, "SysIPAssignment");
         ASSERT_TRUE(v);
         EXPECT_TRUE(v->wide);
         EXPECT_EQ(v->value, 0xFFFE);
         SetNumberValue(t.image_, "SysLEDControl", 0xFFFE);
         v = GetNumberValue(t.image_, "SysLEDControl");
         EXPECT_FALSE(v->wide);
         EXPECT_EQ(v->value, -2);
         SetNumberValue(t.image_, "DeviceType", 0x12345678);
         v = GetNumberValue(t.image_, "DeviceType");
         EXPECT_TRUE(v->wide);
         EXPECT_EQ(v->value, 0x12345678);
         SetNumberValue(t.image_, "Version", 0x12345);  // low 16 bits only
         EXPECT_EQ(t.Num("Version"), 0x2345);
       }},
      {"video source and standard are bits of ImageLightFreq; a later write replaces the word",
       [](NamedValues& t) {
         // The source is bit 0 and the standard bit 1 of the word: 0x10 | 1 | 2 gives 0x13, and
         // clearing the source leaves 0x12.
         SetNumberValue(t.image_, "ImageLightFreq", 0x10);
         SetNumberValue(t.image_, "ImageVideoSource", 1);
         SetNumberValue(t.image_, "ImageVideoStandard", 1);
         EXPECT_EQ(t.Num("ImageLightFreq"), 0x13);
         SetNumberValue(t.image_, "ImageVideoSource", 2);  // anything but 1 clears
         EXPECT_EQ(t.Num("ImageLightFreq"), 0x12);
         // Writing the word itself drops both bits, so source and standard have to be set after
         // ImageLightFreq and not before it.
         SetNumberValue(t.image_, "ImageLightFreq", 4);
         EXPECT_EQ(t.Num("ImageLightFreq"), 4);
         // The source can be set but not read by its own name; its state shows only in
         // ImageLightFreq.
         EXPECT_EQ(GetNumberValue(t.image_, "ImageVideoSource"), std::nullopt);
       }},
      {"selectors choose the user record",
       [](NamedValues& t) {
         // Records are 22 bytes from offset 428, so user 5 starts at 428 + 110 = 538 and its
         // privilege lies at 558. The zero at offset 428 shows that record 0 was not touched.
         EXPECT_EQ(SetNumberValue(t.image_, "UserIndex", 5), SetOutcome::kDone);
         SetTextValue(t.image_, "UserName", "eve");
         SetNumberValue(t.image_, "UserPrivilege", 2);
         EXPECT_EQ(GetText(t.img(), 428 + 5 * 22, 12), "eve");
         EXPECT_EQ(GetU16(t.img(), 428 + 5 * 22 + 20), 2);
         EXPECT_EQ(t.img()[428], 0);
         EXPECT_EQ(t.Num("UserIndex"), 5);
         EXPECT_EQ(t.Text("UserName"), "eve");
         // A refused selector keeps its old value, so later record names still go to user 5.
         EXPECT_EQ(SetNumberValue(t.image_, "UserIndex", 64), SetOutcome::kOutOfRange);
         EXPECT_EQ(SetNumberValue(t.image_, "UserIndex", -1), SetOutcome::kOutOfRange);
         EXPECT_EQ(t.Num("UserIndex"), 5);
       }},
      {"trigger records and the output-time pair",
       [](NamedValues& t) {
         // Trigger 1 starts at 1912 + 204 = 2116. Output time 1 lies 202 bytes into the record, at
         // 2318, and the mail sender 66 bytes in, at 2182.
         SetNumberValue(t.image_, "TriggerIndex", 1);
         SetNumberValue(t.image_, "TriggerOutputTimeIndex", 1);
         SetNumberValue(t.image_, "TriggerOutputTime", 300);
         SetTextValue(t.image_, "TriggerMailSender", "cam@example.test");
         EXPECT_EQ(GetU16(t.img(), 1912 + 204 + 202), 300);
         EXPECT_EQ(GetText(t.img(), 1912 + 204 + 66, 64), "cam@example.test");
         EXPECT_EQ(t.Num("TriggerOutputTime"), 300);
         // The other output time was never written and is still zero, which proves that the two
         // indexes reach different words.
         SetNumberValue(t.image_, "TriggerOutputTimeIndex", 0);
         EXPECT_EQ(t.Num("TriggerOutputTime"), 0);
         EXPECT_EQ(GetNumberValue(t.image_, "TriggerOutputTimeIndex"), std::nullopt);
         EXPECT_EQ(SetNumberValue(t.image_, "TriggerIndex", 2), SetOutcome::kOutOfRange);
         EXPECT_EQ(SetNumberValue(t.image_, "TriggerOutputTimeIndex", 2), SetOutcome::kOutOfRange);
         // A selector put out of range behind the setter's back is refused too.
         t.image_.m_siTriggerIndex = 7;
         // The range is tested on every use of the selector and not only when it is set, because
         // m_siTriggerIndex is open to direct writes. Otherwise 7 would select a record that does
         // not exist.
         EXPECT_EQ(GetNumberValue(t.image_, "TriggerOption"), std::nullopt);
         EXPECT_EQ(SetNumberValue(t.image_, "TriggerOption", 1), SetOutcome::kOutOfRange);
       }},
      {"WEP key as text and hexadecimal digits",
       [](NamedValues& t) {
         // The low byte of the flag holds the key length, 5 here. Num reads the word as signed, so
         // 0x8005 comes out as 32773 - 65536 = -32763.
         SetTextValue(t.image_, "WlanWEPKey", "abcde");
         EXPECT_EQ(t.Num("WlanWEPFlag"), -32763);          // 0x8005
         // The key bytes are replaced although the flag keeps describing the five-character key,
         // so text and flag no longer match.
         SetTextValue(t.image_, "WlanWEPKey", "xyzuvwq");  // 7 characters: flag stays
         EXPECT_EQ(t.Num("WlanWEPFlag"), -32763);
         EXPECT_EQ(t.Text("WlanWEPKey"), "xyzuvwq");
         SetTextValue(t.image_, "WlanWEPKey", "0123456789abc");
         EXPECT_EQ(uint16_t(t.Num("WlanWEPFlag")), 0x800D);
         // 18 characters do not set the flag either; 0x800D is left over from the 13-character key
         // before.
         SetTextValue(t.image_, "WlanWEPKey", "0123456789abcdefgh");  // cut to the 14-byte field
         EXPECT_EQ(t.Text("WlanWEPKey"), "0123456789abcd");
         EXPECT_EQ(uint16_t(t.Num("WlanWEPFlag")), 0x800D);
         SetTextValue(t.image_, "WlanWEPKey", "");
         EXPECT_EQ(t.Num("WlanWEPFlag"), 0);

         const char* hex26 = "0a1B2c3D4e5F60718293a4b5c6";
         // 26 digits make 13 bytes, at offsets 2362 to 2374, and 2375 is the last byte of the
         // 14-byte field. The flag has 0x0100 set in addition to what a text key of 13 characters
         // gives. Lower-case digits read back in upper case.
         SetTextValue(t.image_, "WlanWEPKeyHEX", hex26);
         EXPECT_EQ(uint16_t(t.Num("WlanWEPFlag")), 0x810D);
         EXPECT_EQ(t.img()[2362], 0x0A);
         EXPECT_EQ(t.img()[2374], 0xC6);
         EXPECT_EQ(t.img()[2375], 0);
         EXPECT_EQ(t.Text("WlanWEPKeyHEX"), "0A1B2C3D4E5F60718293A4B5C6");
         // The flag counts five bytes from the ten digits, yet reading back stops at the third
         // byte, 00, and returns only two.
         SetTextValue(t.image_, "WlanWEPKeyHEX", "11220033FF");  // a zero byte ends the digits
         EXPECT_EQ(uint16_t(t.Num("WlanWEPFlag")), 0x8105);
         EXPECT_EQ(t.Text("WlanWEPKeyHEX"), "1122");
         // The pair "1g" ends up as byte 0x01, and three digits are no key length that would
         // change the flag.
         SetTextValue(t.image_, "WlanWEPKeyHEX", "1g2");  // odd count: one pair, flag kept
         EXPECT_EQ(uint16_t(t.Num("WlanWEPFlag")), 0x8105);
         EXPECT_EQ(t.img()[2362], 0x01);
         // An empty hexadecimal key leaves 0x0100 in the flag, where an empty text key leaves 0.
         SetTextValue(t.image_, "WlanWEPKeyHEX", "");
         EXPECT_EQ(t.Num("WlanWEPFlag"), 0x0100);
       }},
  };
  // Cases count on zero bytes and zero selectors at the start, for example when they check that
  // record 0 is still empty. A failed ASSERT inside a case returns from its lambda only, so the
  // loop goes on, and the trace names the case that failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    image_.m_arUsers.clear();
    image_.m_siUserIndex = image_.m_siTriggerIndex = image_.m_siTriggerOutputTimeIndex = 0;
    image_.m_byConfig.fill(0);
    c.run(*this);
  }
}

// SysName is 32 bytes wide at offsets 44 to 75. The Z at index 31 of the input must therefore land
// on byte 75, the last of the field, and the eight characters after it must go nowhere.
TEST_F(NamedValues, TextsAreCutToTheirFieldWithoutTerminator) {
  std::string forty(40, 'N');
  forty[31] = 'Z';
  SetTextValue(image_, "SysLocation", "before");
  EXPECT_EQ(SetTextValue(image_, "SysName", forty), SetOutcome::kDone);
  EXPECT_EQ(Text("SysName"), forty.substr(0, 32));
  EXPECT_EQ(img()[75], 'Z');
  EXPECT_EQ(Text("SysLocation"), "before");
  // A shorter text zero-fills the rest of the field; without that, the tail of the earlier name
  // would show up behind "ab".
  SetTextValue(image_, "SysName", "ab");
  EXPECT_EQ(img()[46], 0);
  EXPECT_EQ(img()[75], 0);
}

TEST_F(NamedValues, NameListsAndKinds) {
  EXPECT_EQ(SetValueKind("SysName"), ValueKind::kText);
  EXPECT_EQ(SetValueKind("SysIPAddress"), ValueKind::kText);
  EXPECT_EQ(SetValueKind("WlanWEPKeyHEX"), ValueKind::kText);
  EXPECT_EQ(SetValueKind("DeviceType"), ValueKind::kNumber);
  EXPECT_EQ(SetValueKind("TriggerOutputTimeIndex"), ValueKind::kNumber);
  // A name in another case, an empty one and one with a trailing space must all miss: nothing is
  // folded or trimmed before the lookup.
  for (const char* unknown : {"sysname", "", "SysName ", "Checksum", "UserTable"}) {
    EXPECT_EQ(SetValueKind(unknown), std::nullopt) << unknown;
    EXPECT_EQ(GetNumberValue(image_, unknown), std::nullopt) << unknown;
    EXPECT_EQ(GetTextValue(image_, unknown, 8481), std::nullopt) << unknown;
  }
  // The wrong kind of value for a name is refused and changes nothing.
  EXPECT_EQ(SetTextValue(image_, "Version", "12"), SetOutcome::kUnknownName);
  EXPECT_EQ(SetNumberValue(image_, "SysName", 12), SetOutcome::kUnknownName);
  EXPECT_EQ(Num("Version"), 0);
  // Numbers are not readable as texts and the reverse.
  EXPECT_EQ(GetTextValue(image_, "Version", 8481), std::nullopt);
  EXPECT_EQ(GetNumberValue(image_, "SysName"), std::nullopt);
}

}  // namespace
}  // namespace config

namespace config {
namespace {

// Random texts and numbers for every settable name: nothing is written
// outside the image (the sanitizer build checks), and a text read back is
// never longer than the widest field.
TEST(NamedValuesRandom, AnyInputStaysInsideTheImage) {
  // The image is kept across rounds, so later rounds also run with the selectors and bytes that
  // earlier ones left.
  session::ConfigImage image;
  uint32_t seed = 12345;
  // The fixed seed makes a failing run repeatable. The product wraps at 32 bits, which is well
  // defined for unsigned values.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  const char alphabet[] = "0123456789.-+ abcdefABCDEF:x\t";
  auto names = NumberValueNames();
  auto texts = TextValueNames();
  for (int round = 0; round < 200; ++round) {
    std::string text;
    // Lengths run from 0 to 299, far past the widest field. The -1 keeps the terminating zero of
    // the alphabet out of the text.
    for (size_t n = next() % 300; n > 0; --n) text += alphabet[next() % (sizeof alphabet - 1)];
    for (std::string_view name : texts) {
      // The outcome is ignored, since random text is often refused. Reading must still succeed,
      // also for record names, because the setters refuse selectors outside their range.
      SetTextValue(image, name, text);
      auto back = GetTextValue(image, name, int32_t(next() % 70000));
      ASSERT_TRUE(back.has_value()) << name;
      EXPECT_LE(back->size(), 64u + 6u) << name;  // widest text, or an address with ":port"
    }
    for (std::string_view name : names) {
      // The first value spans all 32 bits and both signs; the second runs from -3 to 66, so it
      // falls on both sides of the limits of the user and trigger selectors.
      SetNumberValue(image, name, int64_t(int32_t(next())));
      SetNumberValue(image, name, int64_t(next() % 70) - 3);  // selectors land in range now and then
    }
    // SysLANDPortMac can be written but not read, so the loop over the readable text names does
    // not reach it.
    for (const char* sel : {"SysLANDPortMac", "SysIPAddress", "WlanWEPKeyHEX"})
      SetTextValue(image, sel, text);
  }
}

}  // namespace
}  // namespace config
