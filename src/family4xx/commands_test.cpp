// What a device-information answer writes into the session.
#include "family4xx/commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace family4xx {
namespace {

Bytes B(std::string_view s) { return Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

TEST(Family4xxDeviceInfo, FillsTheFlagsAndTheCurrentRecord) {
  std::array<uint8_t, 160> store{};
  store.fill(0xEE);  // a previous answer's bytes must not survive
  discovery::DeviceRecord rec{};
  rec.fill(0x11);
  std::string data(82, '\0');
  std::memcpy(data.data(), "0123456789ABCDEF", 16);  // 16 characters, no terminator
  const uint8_t mac[6] = {0, 80, 194, 9, 8, 7}, ip[4] = {10, 1, 2, 3};
  std::memcpy(data.data() + 32, mac, 6);
  std::memcpy(data.data() + 38, ip, 4);
  data[80] = 1;
  data[81] = 1;
  ApplyDeviceInfo(B(data), store, rec);

  EXPECT_EQ(store[80], 1);
  EXPECT_EQ(store[81], 1);
  EXPECT_EQ(store[82], 0);
  EXPECT_EQ(store[159], 0);
  EXPECT_EQ(discovery::RecordText(rec, 70, 32), "0123456789ABCDEF");
  for (size_t off : {12, 30, 170}) EXPECT_EQ(0, std::memcmp(&rec[off], ip, 4)) << off;
  for (size_t off : {6, 222}) EXPECT_EQ(0, std::memcmp(&rec[off], mac, 6)) << off;
  EXPECT_EQ(discovery::RecordU16(rec, 168), 0xE7C8);
  EXPECT_EQ(rec[38], 0x11);  // fields the answer does not carry are kept
  EXPECT_EQ(rec[174], 0x11);

  data[81] = 2;  // only 1 means wireless
  ApplyDeviceInfo(B(data), store, rec);
  EXPECT_EQ(discovery::RecordU16(rec, 168), 0xC7C8);

  ApplyDeviceInfo(B(data.substr(0, 3)), store, rec);  // a short answer: what it lacks is zero
  EXPECT_EQ(store[81], 0);
  EXPECT_EQ(discovery::RecordU16(rec, 170), 0);
}

}  // namespace
}  // namespace family4xx
