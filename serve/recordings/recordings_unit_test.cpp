// The Range header as browsers and curl send it, and the API's times.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "serve/recordings/byte_range.h"
#include "serve/recordings/local_time.h"

namespace serve {
namespace {

// Each case is parsed for a file of 1000 bytes, so the last byte is 999. The number of 20 digits
// exceeds the 19 that ParseRange reads, which makes the header one to ignore and not a range past
// the end.
TEST(ByteRange, OneRangeOfAFile) {
  struct Case {
    const char* header;
    RangeAnswer answer;
    uint64_t first, last;
  } cases[] = {
      {"bytes=0-", RangeAnswer::kPart, 0, 999},
      {"bytes=0-0", RangeAnswer::kPart, 0, 0},
      {"bytes=100-199", RangeAnswer::kPart, 100, 199},
      {"bytes=900-5000", RangeAnswer::kPart, 900, 999},
      {"bytes=-100", RangeAnswer::kPart, 900, 999},
      {"bytes=-5000", RangeAnswer::kPart, 0, 999},
      {" bytes=5-6 ", RangeAnswer::kPart, 5, 6},
      {"bytes=1000-", RangeAnswer::kUnsatisfiable, 0, 0},
      {"bytes=-0", RangeAnswer::kUnsatisfiable, 0, 0},
      {"bytes=0-1,5-6", RangeAnswer::kWhole, 0, 0},
      {"bytes=9-3", RangeAnswer::kWhole, 0, 0},
      {"items=0-1", RangeAnswer::kWhole, 0, 0},
      {"bytes=x-1", RangeAnswer::kWhole, 0, 0},
      {"bytes=", RangeAnswer::kWhole, 0, 0},
      {"bytes=99999999999999999999-", RangeAnswer::kWhole, 0, 0},
  };
  for (const Case& c : cases) {
    ByteRange r{};
    EXPECT_EQ(ParseRange(c.header, 1000, &r), c.answer) << c.header;
    // Positions are compared only for kPart; the zeros in the other rows go unused.
    if (c.answer == RangeAnswer::kPart) {
      EXPECT_EQ(r.first, c.first) << c.header;
      EXPECT_EQ(r.last, c.last) << c.header;
    }
  }
  ByteRange r{};
  EXPECT_EQ(ParseRange("bytes=0-", 0, &r), RangeAnswer::kUnsatisfiable) << "an empty file has no byte 0";
}

TEST(LocalTime, IsoTimesInAndOut) {
  // Fixes the zone so that the results do not depend on the machine: one hour ahead of UTC, two
  // from the last Sunday of March to the last Sunday of October. It stays set for the rest of the
  // process.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  const auto at = [](int64_t s) { return std::chrono::system_clock::from_time_t(s); };
  struct Case {
    const char* text;
    std::optional<int64_t> utc;
  } cases[] = {
      {"2024-05-01", 1714514400},
      {"2024-05-01T10:00", 1714550400},
      {"2024-05-01 10:00:30", 1714550430},
      {"2024-05-01T10:00:00Z", 1714557600},
      {"2024-05-01T10:00:00+02:00", 1714550400},
      {"2024-05-01T10:00:00-01:30", 1714563000},
      {"2024-13-01", std::nullopt},
      {"2024-05-01T25:00", std::nullopt},
      {"yesterday", std::nullopt},
      {"2024-05-01T10:00:00+0200", std::nullopt},
  };
  for (const Case& c : cases) {
    auto t = ParseIsoTime(c.text);
    // Compares presence first, so a text wrongly refused or accepted fails here and no empty
    // optional is read below.
    EXPECT_EQ(t.has_value(), c.utc.has_value()) << c.text;
    if (t && c.utc) EXPECT_EQ(*t, at(*c.utc)) << c.text;
  }
  // 08:00 UTC in May and 09:00 UTC in January both read 10:00 locally, so the offset must follow
  // the date.
  EXPECT_EQ(LocalIsoTime(at(1714550400)), "2024-05-01T10:00:00+02:00");
  EXPECT_EQ(LocalIsoTime(at(1704099600)), "2024-01-01T10:00:00+01:00");
}

}  // namespace
}  // namespace serve
