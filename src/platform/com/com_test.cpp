/*
 * Checks string allocation, code page and UTF-8 conversion, and variant copying against known
 * values. The code page test needs TAVIK_CODEPAGE unset or naming Windows-1252.
 */
#include <gtest/gtest.h>

#include "platform/com/bstr.h"
#include "platform/com/codepage.h"
#include "platform/com/variant.h"

TEST(Bstr, LengthPrefixAndNull) {
  BSTR b = SysAllocString(u"abc");
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 6u);
  EXPECT_EQ(b[3], 0);
  SysFreeString(b);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(CodePage, RoundTripsWindows1252AndReplacesTheRest) {
  EXPECT_EQ(com::ToAnsi(u"Caf\u00e9 \u20ac"), "Caf\xe9 \x80");
  EXPECT_EQ(com::FromAnsi("Caf\xe9 \x80"), u"Caf\u00e9 \u20ac");
  // U+4E2D has no Windows-1252 byte.
  EXPECT_EQ(com::ToAnsi(u"a\u4e2db"), "a?b");
  EXPECT_EQ(com::BstrToAnsi(nullptr), "");
}

TEST(Utf8, SurrogatePairsAndBadBytes) {
  std::u16string w = com::Utf8ToUtf16("x\xf0\x9f\x98\x80y");
  // U+1F600 takes two UTF-16 units, so with x and y there are four.
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(com::Utf16ToUtf8(w), "x\xf0\x9f\x98\x80y");
  EXPECT_EQ(com::Utf8ToUtf16("\xff"), std::u16string(1, char16_t(0xFFFD)));
}

TEST(Variant, CopyOwnsItsString) {
  com::Variant a = com::Variant::Str(u"hello");
  com::Variant b = a;
  // Different pointers show a deep copy; a shared one would be freed twice by the destructors.
  EXPECT_NE(a.get().bstrVal, b.get().bstrVal);
  EXPECT_EQ(std::u16string_view(b.get().bstrVal), u"hello");
  int64_t x;
  EXPECT_FALSE(com::VariantToInt(a.get(), &x));
  EXPECT_TRUE(com::VariantToInt(com::Variant::I2(-5).get(), &x));
  EXPECT_EQ(x, -5);
}
