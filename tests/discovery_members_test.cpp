// The found-device getters and the local-UUID members on records placed in
// the session directly (no network).
#include <gtest/gtest.h>

#include <cstring>

#include "codec/device_record.h"
#include "control/gif89a3.h"
#include "platform/com/bstr.h"
#include "platform/com/codepage.h"

namespace {

using discovery::DeviceRecord;
namespace rec = discovery::rec;

// Calls a text getter through a member pointer. It demands S_OK and a non-null string even where
// the text is empty, so callers can convert and free the result without a check.
std::string Text(HRESULT (CGif89a3::*get)(BSTR*), CGif89a3& c) {
  BSTR b = nullptr;
  EXPECT_EQ((c.*get)(&b), S_OK);
  EXPECT_NE(b, nullptr);
  std::string s = com::BstrToAnsi(b);
  SysFreeString(b);
  return s;
}

// A zero-filled record with only the tested fields set; the two arguments make records
// distinguishable by the last byte of MAC and address.
DeviceRecord Record(uint8_t last_mac, uint8_t ip_last) {
  DeviceRecord r{};
  const uint8_t mac[6] = {0, 80, 194, 1, 2, last_mac};
  std::memcpy(&r[rec::kMac], mac, 6);
  // Stored in reverse of the printed order: letter, minor, major in bytes 1 to 3, so 'a', 19, 1
  // reads "1.19a".
  const uint8_t fw[4] = {0, 'a', 19, 1};
  std::memcpy(&r[rec::kFWVersion], fw, 4);
  const uint8_t ip[4] = {127, 77, 0, ip_last};
  std::memcpy(&r[rec::kIPAddress], ip, 4);
  // Low byte first: 0x2710 = 10000.
  r[rec::kUpTime] = 0x10;
  r[rec::kUpTime + 1] = 0x27;  // 10000
  r[rec::kServerStatus] = 0xFE;
  r[rec::kServerStatus + 1] = 0xFF;                                  // -2
  std::memcpy(&r[rec::kServerName], "Caf\xE9", 4);                   // code page text
  // Fills all 64 bytes, so the getter has to stop at the field's length; one that looked for a
  // zero would run on into whatever follows.
  std::memcpy(&r[rec::kLocation], std::string(64, 'L').data(), 64);  // no terminating zero
  return r;
}

TEST(FoundDevices, IndexSelectsListEntryOrCurrentDevice) {
  CGif89a3 c;
  c.disc.m_arFoundDev = {Record(3, 10), Record(4, 11)};
  // Lies outside the list and is reached by index -1. Its MAC and address differ from both list
  // entries, so a mix-up of the two sources shows.
  c.conn.m_byCurrentDevice = Record(5, 12);
  c.conn.RemotePort = 8080;
  c.conn.m_bPortInHost = 1;
  LONG n = 0;
  c.get_SearchCount(&n);
  EXPECT_EQ(n, 2);

  c.put_FoundIndex(1);
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevMACAddress, c), "0.80.194.1.2.4");
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevIPAddress, c), "127.77.0.11");  // no port for list entries
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevFWVersion, c), "1.19a");
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevServerName, c), "Caf\xE9");
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevLocation, c), std::string(64, 'L'));
  LONG up = 0;
  SHORT st = 0;
  c.get_FoundDevUpTime(&up);
  c.get_FoundDevServerStatus(&st);
  EXPECT_EQ(up, 10000);
  EXPECT_EQ(st, -2);

  c.put_FoundIndex(-1);
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevMACAddress, c), "0.80.194.1.2.5");
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevIPAddress, c), "127.77.0.12:8080");
  // This getter leaves out the port even while m_bPortInHost is set; only get_FoundDevIPAddress
  // follows the flag.
  EXPECT_EQ(Text(&CGif89a3::get_FoundIPAddress, c), "127.77.0.12");
  c.conn.m_bPortInHost = 0;
  EXPECT_EQ(Text(&CGif89a3::get_FoundDevIPAddress, c), "127.77.0.12");
}

// Indexes naming no record (the initial 0 of an empty list among them) give
// empty texts and zero numbers.
TEST(FoundDevices, IndexOutsideTheListGivesEmptyResults) {
  CGif89a3 c;
  // -1 is missing on purpose, since it names the current device and not a list entry.
  for (LONG index : {0, 1, -2, 1000}) {
    c.put_FoundIndex(index);
    LONG got = 7;
    c.get_FoundIndex(&got);
    EXPECT_EQ(got, index);  // stored without a check
    EXPECT_EQ(Text(&CGif89a3::get_FoundDevIPAddress, c), "") << index;
    EXPECT_EQ(Text(&CGif89a3::get_FoundDevProtocol, c), "") << index;
    EXPECT_EQ(Text(&CGif89a3::get_FoundDevROMVersion, c), "") << index;
    LONG up = 7;
    c.get_FoundDevUpTime(&up);
    EXPECT_EQ(up, 0);
  }
  EXPECT_EQ(c.get_FoundDevMACAddress(nullptr), E_POINTER);
}

TEST(LocalUUIDMembers, RoundTripAndRefusals) {
  CGif89a3 c;
  // Ten numbers, six for the MAC and four for the address, all parted by dots.
  const com::Variant text = com::Variant::Str(u"0.80.194.1.2.3.127.77.0.10");
  // 5 is the last slot; 6 and -1 are refused below.
  EXPECT_EQ(c.SetLocalUUID(5, text.get()), S_OK);
  BSTR b = nullptr;
  ASSERT_EQ(c.GetLocalUUID(5, &b), S_OK);
  EXPECT_EQ(com::BstrToAnsi(b), "0.80.194.1.2.3.127.77.0.10");
  SysFreeString(b);

  // A copy of all slots, to show that the refused calls change none of them. Refused are a slot
  // out of range, a value that is not a string and a text with too few numbers.
  const auto before = c.disc.m_byLocalUUID;
  EXPECT_EQ(c.SetLocalUUID(6, text.get()), E_INVALIDARG);
  EXPECT_EQ(c.SetLocalUUID(-1, text.get()), E_INVALIDARG);
  EXPECT_EQ(c.SetLocalUUID(0, com::Variant::I4(5).get()), E_INVALIDARG);
  EXPECT_EQ(c.SetLocalUUID(0, com::Variant::Str(u"1.2.3").get()), E_INVALIDARG);
  EXPECT_EQ(c.disc.m_byLocalUUID, before);
  EXPECT_EQ(c.GetLocalUUID(6, &b), E_INVALIDARG);

  // 42 is no valid slot, yet it is stored and returned as given, like FoundIndex.
  c.put_LUUIDNum(42);
  LONG n = 0;
  c.get_LUUIDNum(&n);
  EXPECT_EQ(n, 42);
}

}  // namespace
