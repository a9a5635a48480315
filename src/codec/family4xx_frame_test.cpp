// The 4XX frames byte for byte and the answer reader's verdicts.
#include "codec/family4xx_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec/coding.h"

namespace family4xx {
namespace {

// Nothing is copied, so the string must outlive the span. A temporary passed inside a call lasts
// until that full expression ends.
Bytes B(std::string_view s) { return Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// Expected frame: signature, command, then the given bytes at their offsets.
Frame Expect(uint32_t command, std::vector<std::pair<size_t, std::string>> fields) {
  Frame f{};
  std::memcpy(f.data(), "Quillorand", 10);
  // The command is spelled out by shifts instead of codec::EncodeLE32, so a byte-order mistake in
  // that helper shows up as a mismatch.
  f[16] = static_cast<uint8_t>(command);
  f[17] = static_cast<uint8_t>(command >> 8);
  f[18] = static_cast<uint8_t>(command >> 16);
  f[19] = static_cast<uint8_t>(command >> 24);
  for (auto& [off, bytes] : fields) std::memcpy(f.data() + off, bytes.data(), bytes.size());
  return f;
}

TEST(Family4xxFrame, RequestKindsLayOutTheirData) {
  const std::string s70(70, 'x'), s50(50, 'y');
  struct Case {
    const char* name;
    Frame got, want;
  } cases[] = {
      {"query", QueryFrame(0x01020304), Expect(0x01020304, {})},
      {"query with data", DataFrame(45, B("abc")), Expect(45, {{20, "abc"}})},
      {"data cut at 64", DataFrame(18, B(s70)), Expect(18, {{20, std::string(64, 'x')}})},
      {"two fields", TwoFieldFrame(46, B("admin"), B("pw")), Expect(46, {{20, "admin"}, {84, "pw"}})},
      {"two fields cut at 64 and 44", TwoFieldFrame(46, B(s70), B(s50)),
       Expect(46, {{20, std::string(64, 'x')}, {84, std::string(44, 'y')}})},
      {"counted set", CountedSetFrame(16, 6, B("abcdef")),
       Expect(16, {{20, std::string("\x06\0\0\0", 4)}, {24, "abcdef"}})},
      {"counted set takes 16 bytes", CountedSetFrame(16, 0xFFFFFFFF, B(s50)),
       Expect(16, {{20, "\xFF\xFF\xFF\xFF"}, {24, std::string(16, 'y')}})},
  };
  // All 128 bytes are compared, so a stray byte in an area the request kind leaves at zero fails
  // too.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// The result is 128 bytes long whatever the arguments. n is stored as given, even when it
// disagrees with data, which lets a case claim 105 bytes while only 104 fit.
std::string Answer(uint32_t marker, uint32_t n, std::string_view data, std::string_view sig = "Quillorand") {
  std::string a(128, '\0');
  std::memcpy(a.data(), sig.data(), sig.size());
  for (int i = 0; i < 4; ++i) {
    a[16 + i] = static_cast<char>(marker >> (8 * i));
    a[20 + i] = static_cast<char>(n >> (8 * i));
  }
  std::memcpy(a.data() + 24, data.data(), std::min<size_t>(data.size(), 104));
  return a;
}

TEST(Family4xxFrame, AnswerVerdicts) {
  // The head and data take 24 + 5 = 29 bytes, so the 29-byte prefix below is the shortest accepted
  // one and the 28-byte prefix lacks the last data byte.
  const std::string ok = Answer(81, 5, "1.02b");
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> data;
  } cases[] = {
      {"valid", ok, "1.02b"},
      {"valid, only head and data sent", ok.substr(0, 29), "1.02b"},
      {"data not all there", ok.substr(0, 28), std::nullopt},
      {"shorter than the head", ok.substr(0, 10), std::nullopt},
      {"empty", "", std::nullopt},
      {"wrong signature", Answer(81, 5, "1.02b", "Quillorant"), std::nullopt},
      {"wrong marker", Answer(80, 5, "1.02b"), std::nullopt},
      {"marker in the high bytes", Answer(81 + 0x100, 5, "1.02b"), std::nullopt},
      {"N = 104 fills the frame", Answer(81, 104, std::string(104, 'z')), std::string(104, 'z')},
      {"N above 104", Answer(81, 105, std::string(104, 'z')), std::nullopt},
      {"N huge", Answer(81, 0xFFFFFFFF, ""), std::nullopt},
      {"N = 0", Answer(81, 0, ""), ""},
  };
  for (const auto& c : cases) {
    auto got = AnswerData(B(c.bytes));
    // ASSERT_EQ leaves the test on a mismatch, so c.data is not dereferenced below while it is
    // empty.
    ASSERT_EQ(got.has_value(), c.data.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(std::string(got->begin(), got->end()), *c.data) << c.name;
    }
  }
}

TEST(Family4xxFrame, BytesNeededStopsAtAShortCompleteAnswer) {
  const std::string a = Answer(81, 5, "1.02b");
  // Ten bytes do not reach the length field, so only the head is asked for; with 24 bytes in hand
  // N = 5 is readable.
  EXPECT_EQ(AnswerBytesNeeded(B(a.substr(0, 10))), 24u);
  EXPECT_EQ(AnswerBytesNeeded(B(a.substr(0, 24))), 29u);
  // N = 900 is capped to 104, and 24 + 104 is the whole frame.
  EXPECT_EQ(AnswerBytesNeeded(B(Answer(81, 900, ""))), 128u);
}

}  // namespace
}  // namespace family4xx

namespace family4xx {
namespace {

// Random answers of every length: the reader never reads past what it was
// given and only accepts what fits (the sanitizer build checks the reads).
TEST(Family4xxFrame, RandomAnswersStayInBounds) {
  // The fixed seed makes every run produce the same sequence, so a failure can be repeated.
  uint32_t x = 12345;
  auto next = [&x] { return x = x * 1103515245u + 12345u; };
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> bytes(next() % 140);
    // The low bits of this kind of generator repeat with short periods, so the bytes are taken
    // from bits 16-23.
    for (auto& b : bytes) b = static_cast<uint8_t>(next() >> 16);
    // Random bytes would hardly ever carry the signature, so odd rounds with room for a head get a
    // valid signature and marker. N stays below 130 and can fall on either side of the 104 limit.
    if (bytes.size() >= 24 && round % 2) {
      std::memcpy(bytes.data(), "Quillorand", 10);
      codec::EncodeLE32(bytes.data() + 16, 81);
      codec::EncodeLE32(bytes.data() + 20, next() % 130);
    }
    auto data = AnswerData(bytes);
    if (data) {
      EXPECT_LE(data->size(), 104u);
      EXPECT_LE(24 + data->size(), bytes.size());
    }
    // Checked for rejected answers too: the cap must hold whatever the length field says.
    EXPECT_LE(AnswerBytesNeeded(bytes), 128u);
  }
}

}  // namespace
}  // namespace family4xx
