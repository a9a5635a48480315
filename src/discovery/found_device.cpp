/*
 * Turns fields of a found camera's record into texts. Version fields are read from their last byte
 * backwards, while addresses and the MAC are read forwards.
 */
#include "discovery/found_device.h"

#include <cstdio>

namespace discovery {

std::string HWVersionText(const DeviceRecord& r) {
  std::string s;
  for (size_t off : {rec::kHWVersion + 3, rec::kHWVersion + 2, rec::kHWVersion + 1}) {
    if (r[off] == 0) break;
    s.push_back(static_cast<char>(r[off]));
  }
  return s;
}

std::string VersionText(const DeviceRecord& r, size_t off) {
  char s[16];
  // Bytes 0, 0x61, 19, 1 at off give "1.19a"; a minor of 5 is padded to "05".
  std::snprintf(s, sizeof s, "%d.%.02d", r[off + 3], r[off + 2]);
  std::string t = s;
  if (r[off + 1] != 0) t.push_back(static_cast<char>(r[off + 1]));
  return t;
}

std::string DottedText(const DeviceRecord& r, size_t off) {
  char s[20];
  std::snprintf(s, sizeof s, "%u.%u.%u.%u", r[off], r[off + 1], r[off + 2], r[off + 3]);
  return s;
}

std::string ProtocolText(const DeviceRecord& r) {
  const uint16_t v = RecordU16(r, rec::kProtocol);
  std::string s(16, '0');
  // Bit 15 lands at index 0 and bit 0 at index 15, so 0xC7C8 reads 1100011111001000.
  for (int bit = 15; bit >= 0; --bit)
    if (v & (1u << bit)) s[15 - bit] = '1';
  return s;
}

std::string MacText(const DeviceRecord& r) {
  char s[32];
  std::snprintf(s, sizeof s, "%u.%u.%u.%u.%u.%u", r[rec::kMac], r[rec::kMac + 1], r[rec::kMac + 2],
                r[rec::kMac + 3], r[rec::kMac + 4], r[rec::kMac + 5]);
  return s;
}

}  // namespace discovery
