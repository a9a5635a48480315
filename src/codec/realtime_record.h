// RealTimeRecord: the 70-byte answer of a TCP-mode camera to the real-time
// query "0111". Multi-byte numbers little-endian; bytes not listed unused.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/coding.h"

namespace camera {
namespace rtr {
inline constexpr size_t kSize = 70;
inline constexpr size_t kIOIn1 = 4, kIOIn2 = 5;    // signed 8-bit
inline constexpr size_t kIOOut1 = 8, kIOOut2 = 9;  // signed 8-bit
inline constexpr size_t kSecond = 12, kMinute = 14, kHour = 16, kDate = 18, kMonth = 20,
                        kDay = 22, kYear = 24;     // unsigned 16-bit
inline constexpr size_t kTimeString = 26;          // text up to a zero byte
inline constexpr size_t kTimeStringSize = kSize - kTimeString;
static_assert(kTimeStringSize == 44);
}  // namespace rtr

struct RealTimeValues {
  int32_t IOIn1, IOIn2, IOOut1, IOOut2;
  int32_t Second, Minute, Hour, Date, Month, Day, Year;
  std::string TimeString;
};

// rec holds kSize bytes (a short record is zero filled by the caller).
inline RealTimeValues ParseRealTimeRecord(const uint8_t* rec) {
  auto s8 = [&](size_t off) { return static_cast<int32_t>(static_cast<int8_t>(rec[off])); };
  auto u16 = [&](size_t off) { return static_cast<int32_t>(codec::DecodeLE16(rec + off)); };
  RealTimeValues v;
  v.IOIn1 = s8(rtr::kIOIn1);
  v.IOIn2 = s8(rtr::kIOIn2);
  v.IOOut1 = s8(rtr::kIOOut1);
  v.IOOut2 = s8(rtr::kIOOut2);
  v.Second = u16(rtr::kSecond);
  v.Minute = u16(rtr::kMinute);
  v.Hour = u16(rtr::kHour);
  v.Date = u16(rtr::kDate);
  v.Month = u16(rtr::kMonth);
  v.Day = u16(rtr::kDay);
  v.Year = u16(rtr::kYear);
  const char* text = reinterpret_cast<const char*>(rec + rtr::kTimeString);
  size_t n = 0;
  while (n < rtr::kTimeStringSize && text[n]) ++n;
  v.TimeString.assign(text, n);
  return v;
}

}  // namespace camera
