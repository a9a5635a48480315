/*
 * Checks GUID parsing and formatting on one mixed-case identifier and two base interface
 * identifiers, then feeds the parser texts it must refuse.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

#include "platform/com/unknown.h"

TEST(Guid, ParsesEitherCaseWithOrWithoutBracesAndFormatsUpperCase) {
  // MakeGuid runs at compile time, so a parser that refused this text would break the build.
  constexpr GUID g = com::MakeGuid("{7F642DF6-9C09-49df-99BF-1E1777F7EA92}");
  EXPECT_EQ(g.Data1, 0x7F642DF6u);
  EXPECT_EQ(g.Data2, 0x9C09);
  EXPECT_EQ(g.Data3, 0x49DF);
  EXPECT_EQ(g.Data4[0], 0x99);
  EXPECT_EQ(g.Data4[7], 0x92);
  EXPECT_EQ(com::FormatGuid(g), "{7F642DF6-9C09-49DF-99BF-1E1777F7EA92}");
  EXPECT_EQ(com::ParseGuid("7f642df6-9c09-49df-99bf-1e1777f7ea92"), g);
  EXPECT_EQ(com::FormatGuid(IID_IDispatch), "{00020400-0000-0000-C000-000000000046}");
  EXPECT_EQ(*com::ParseGuid(com::FormatGuid(IID_IClassFactory)), IID_IClassFactory);
}

TEST(Guid, RefusesMalformedTexts) {
  // The one-brace, short and long texts fail on length (37 or 39 characters); the parenthesised
  // one has the right 38 and fails the brace check.
  const char* bad[] = {
      "",
      "{7F642DF6-9C09-49DF-99BF-1E1777F7EA92",    // one brace
      "7F642DF6-9C09-49DF-99BF-1E1777F7EA92}",    // the other
      "{7F642DF6-9C09-49DF-99BF-1E1777F7EA9}",    // short
      "{7F642DF6-9C09-49DF-99BF-1E1777F7EA921}",  // long
      "{7F642DF6+9C09-49DF-99BF-1E1777F7EA92}",   // separator
      "{7F642DF6-9C09-49DF-99BF1-E1777F7EA92}",   // separator moved
      "{7F642DF6-9C09-49DG-99BF-1E1777F7EA92}",   // not hex
      "(7F642DF6-9C09-49DF-99BF-1E1777F7EA92)",
  };
  for (const char* s : bad) EXPECT_FALSE(com::ParseGuid(s)) << s;
}
