/*
 * Checks the encoders against fixed texts and, for long input, by taking the result apart again.
 * Lines and words are split at their separators, measured against the limit of 76 or 75
 * characters, and then rejoined or counted, so a byte lost or doubled at a cut shows up.
 */
#include "mail/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace mail {
namespace {

TEST(MailBase64, KnownValuesAndPadding) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.in), c.out) << c.in;
  EXPECT_EQ(Base64Encode(std::string("\xff\xfe\x00", 3)), "//4A");
  EXPECT_EQ(Base64Encode(std::string("\xfb\xff", 2)), "+/8=");
}

// The login texts are encoded whatever their length: a one-character
// password passed unencoded would be no Base64 at all to the server.
TEST(MailBase64, LoginTextsOfAnyLength) {
  EXPECT_EQ(LoginBase64(""), "");
  EXPECT_EQ(LoginBase64("x"), "eA==");
  EXPECT_EQ(LoginBase64("pw"), "cHc=");
  // 259 bytes make 87 groups of three, the last one padded, and 87 * 4 = 348.
  EXPECT_EQ(LoginBase64(std::string(259, 'a')).size(), 348u);
}

TEST(MailBase64, LinesOf76AndCrLf) {
  // A full line is 76 characters plus CR LF, 78 in all; the last 29 bytes need 10 groups, so 40
  // characters plus CR LF.
  std::string bytes(200, '\x5a');
  std::string lines = Base64Lines(bytes);
  // 57 bytes per full line; 200 = 3 x 57 + 29.
  ASSERT_EQ(lines.size(), 3 * 78 + 40 + 2);
  EXPECT_EQ(lines.substr(76, 2), "\r\n");
  EXPECT_EQ(lines.substr(lines.size() - 2), "\r\n");
  std::string joined;
  for (size_t i = 0; i < lines.size();) {
    size_t e = lines.find("\r\n", i);
    EXPECT_LE(e - i, 76u);
    joined += lines.substr(i, e - i);
    i = e + 2;
  }
  EXPECT_EQ(joined, Base64Encode(bytes));
  EXPECT_EQ(Base64Lines(""), "");
}

TEST(MailQuotedPrintable, EscapesAndSoftBreaks) {
  EXPECT_EQ(QuotedPrintable("caf\xe9 = ok\r\n"), "caf=E9 =3D ok\r\n");
  // White space before a line end is encoded, elsewhere it stays.
  EXPECT_EQ(QuotedPrintable("a \r\nb\t\r\n"), "a=20\r\nb=09\r\n");
  // Each byte becomes three characters, so 25 of them fill a line to 75 and the "=" of the soft
  // break makes 76.
  std::string long_line(100, '\xe9');
  std::string qp = QuotedPrintable(long_line + "\r\n");
  size_t start = 0;
  std::string back;
  for (size_t e; (e = qp.find("\r\n", start)) != std::string::npos; start = e + 2) {
    EXPECT_LE(e - start, 76u);
    std::string line = qp.substr(start, e - start);
    if (!line.empty() && line.back() == '=') line.pop_back();
    back += line;
  }
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += "=E9";
  EXPECT_EQ(back, expected);
}

TEST(MailEncodedWords, AsciiStaysEightBitIsEncodedInShortWords) {
  EXPECT_EQ(EncodedWords("Motion at door", "windows-1252"), "Motion at door");
  EXPECT_EQ(EncodedWords("Caf\xe9", "windows-1252"), "=?windows-1252?B?Q2Fm6Q==?=");
  std::string utf8;
  for (int i = 0; i < 40; ++i) utf8 += "\xc3\xa9";  // 40 x U+00E9
  // 45 bytes would fit in a word but end inside a character, so the 80 bytes split into 44 and 36.
  std::string words = EncodedWords(utf8, "UTF-8");
  std::string decoded_lengths;
  size_t pos = 0, total = 0;
  while (pos < words.size()) {
    size_t end = words.find("\r\n ", pos);
    std::string w = words.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    EXPECT_LE(w.size(), 75u);
    ASSERT_EQ(w.rfind("=?UTF-8?B?", 0), 0u);
    // Leaves out the 10 characters of the prefix and the 2 of the closing "?=".
    std::string b64 = w.substr(10, w.size() - 12);
    // Each "=" of padding stands for one byte fewer: 60 characters with one "=" are 44 bytes, an
    // even number as whole two-byte characters require.
    size_t bytes = b64.size() / 4 * 3 - (b64.size() >= 1 && b64.back() == '=') -
                   (b64.size() >= 2 && b64[b64.size() - 2] == '=');
    EXPECT_EQ(bytes % 2, 0u) << "a character was split";
    total += bytes;
    if (end == std::string::npos) break;
    pos = end + 3;
  }
  EXPECT_EQ(total, utf8.size());
}

}  // namespace
}  // namespace mail
