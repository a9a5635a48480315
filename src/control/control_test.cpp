/*
 * Checks the session without the framework around it: the table that describes its members, the
 * rules of its accessors, and calls made through that table. A member is looked up by name or
 * dispatch id together with its kind, then Invoke converts the arguments and runs the accessor on
 * a session, handing outputs back as variants. The accessor tests call the session directly and
 * read the values back.
 */
#include <gtest/gtest.h>

#include <set>

#include "control/dispatch.h"
#include "control/gif89a3.h"

using control::Kind;

TEST(MemberTable, HoldsEveryMemberInSlotOrder) {
  auto t = control::MemberTable();
  // Must hold before front() and back() are used, which are undefined on an empty table.
  ASSERT_EQ(t.size(), 190u);
  EXPECT_EQ(t.front().dispid, -514);
  EXPECT_STREQ(t.back().name, "Qrb4XXAudioON");
  // A set, because a property's get and put rows can share one id.
  std::set<int> ids;
  for (const auto& m : t) ids.insert(m.dispid);
  for (int gap : {3, 4, 5, 6, 7, 8, 9, 41, 46, 99, 102, 140}) EXPECT_EQ(ids.count(gap), 0u) << gap;
  const control::Member* get_time = control::FindMember("GetTime", Kind::kMethod);
  ASSERT_NE(get_time, nullptr);
  EXPECT_EQ(get_time->dispid, 131);
  // None of the 8 parameters is an input, so a caller passes no arguments and receives all of them
  // as results.
  EXPECT_EQ(control::InCount(*get_time), 0u);
  EXPECT_EQ(get_time->params.size(), 8u);
  const control::Member* attach_put = control::FindMember("Attachments", Kind::kPut);
  ASSERT_NE(attach_put, nullptr);
  EXPECT_EQ(control::InCount(*attach_put), 2u);
  EXPECT_EQ(control::FindMember(185, Kind::kGet)->name, std::string("test"));
}

TEST(Session, DefaultsAndAccessorRules) {
  CGif89a3 c;
  LONG v = 0;
  c.get_RemotePort(&v);
  EXPECT_EQ(v, 8481);
  c.get_TCPMode(&v);
  EXPECT_EQ(v, 99);
  EXPECT_EQ(c.get_Status(nullptr), E_POINTER);

  // Timeout: taken only when value + 10 exceeds the current one.
  c.put_Timeout(20);
  c.put_Timeout(5);
  c.get_Timeout(&v);
  EXPECT_EQ(v, 20);
  // 11 + 10 = 21 is above 20 and is taken, while 5 + 10 = 15 above was not.
  c.put_Timeout(11);
  c.get_Timeout(&v);
  EXPECT_EQ(v, 11);

  // The put has no effect on what the getter reports, which stays 0.
  c.put_PreviewFrameRate(15);
  c.get_PreviewFrameRate(&v);
  EXPECT_EQ(v, 0);

  VARIANT_BOOL b = 0;
  c.put_Active(VARIANT_TRUE);
  c.get_Active(&b);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(c.video.Active.load(), -1);

  // The getter succeeds without writing, so the caller's 1234 must survive.
  v = 1234;
  EXPECT_EQ(c.get_test(&v), S_OK);
  EXPECT_EQ(v, 1234);
  // This put changes the value that get_Status reads.
  c.put_Set4XXStatus(2);
  c.get_Status(&v);
  EXPECT_EQ(v, 2);
}

TEST(Dispatch, InvokesByNameWithCoercionAndChecksArguments) {
  CGif89a3 c;
  const control::Member* put = control::FindMember("RemotePort", Kind::kPut);
  const control::Member* get = control::FindMember("RemotePort", Kind::kGet);
  // A 16-bit argument for a 32-bit parameter, so Invoke has to widen it; the getter then returns
  // it as VT_I4.
  com::Variant port = com::Variant::I2(80);
  auto r = control::Invoke(c, *put, std::span<const VARIANT>(&port.get(), 1));
  EXPECT_EQ(r.hr, S_OK);
  r = control::Invoke(c, *get, {});
  ASSERT_EQ(r.params.size(), 1u);
  EXPECT_EQ(r.params[0].get().vt, VT_I4);
  EXPECT_EQ(r.params[0].get().lVal, 80);

  com::Variant text = com::Variant::Str(u"x");
  EXPECT_EQ(control::Invoke(c, *put, std::span<const VARIANT>(&text.get(), 1)).hr, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(control::Invoke(c, *put, {}).hr, DISP_E_BADPARAMCOUNT);
}

// Timeout put takes a value only when value + 10 is above the current one,
// computed without overflow at the ends of the range.
TEST(Session, TimeoutPutBoundaries) {
  // The limits show that the sum needs more than 32 bits: kMax - 9 + 10 is one above kMax and must
  // be accepted, while a wrapped sum would be negative and refused. kMax - 10 + 10 only equals
  // kMax, so it is refused. Negative values pass the same test: with 3 current, -6 gives 4 and is
  // taken, -7 gives 3 and is not.
  constexpr LONG kMax = INT32_MAX, kMin = INT32_MIN;
  struct Case {
    LONG current, put, after;
  } cases[] = {
      {20, 10, 20},
      {20, 11, 11},
      {20, 9, 20},
      {3, -7, 3},
      {3, -6, -6},
      {3, kMax, kMax},
      {kMax, kMax - 9, kMax - 9},
      {kMax, kMax - 10, kMax},
      {kMin, kMin + 1, kMin + 1},
      {-100, kMin, -100},
  };
  for (const Case& c : cases) {
    CGif89a3 s;
    // Written straight to the field, since going through the put would apply the rule to the
    // starting value as well.
    s.conn.Timeout = c.current;
    // A refused value still returns S_OK, so reading it back is how a caller learns the outcome.
    EXPECT_EQ(s.put_Timeout(c.put), S_OK);
    LONG v = 0;
    s.get_Timeout(&v);
    EXPECT_EQ(v, c.after) << c.current << " <- " << c.put;
  }
}
