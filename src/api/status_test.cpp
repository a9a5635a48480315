/*
 * Tests the public value types: Status and Result, the names of causes and event kinds, and the
 * table that describes configuration fields. The cases work on values alone and need no camera or
 * network.
 */
#include "tavik/status.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tavik/config_value.h"
#include "tavik/event.h"

namespace tavik {
namespace {

TEST(Status, SuccessHoldsNothingAndFailuresKeepTheirDetails) {
  Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.cause(), Cause::kOk);
  EXPECT_EQ(ok.message(), "ok");
  EXPECT_EQ(ok.where(), "");

  // Error code 12 and system error 111 differ on purpose, so swapped arguments would show in the
  // checks below.
  Status refused(Cause::kRefused, "connection refused by 127.0.0.1:8481", "127.0.0.1:8481", 12, 111);
  // The checks read the copy, which proves that the details travel with it.
  Status copy = refused;
  EXPECT_FALSE(copy.ok());
  EXPECT_EQ(copy.cause(), Cause::kRefused);
  EXPECT_EQ(copy.message(), "connection refused by 127.0.0.1:8481");
  EXPECT_EQ(copy.where(), "127.0.0.1:8481");
  EXPECT_EQ(copy.error_code(), 12);
  EXPECT_EQ(copy.os_error(), 111);

  // A failure cannot claim success.
  Status odd(Cause::kOk, "odd");
  // Passing kOk with a message gives kInvalidArgument instead.
  EXPECT_FALSE(odd.ok());
  EXPECT_EQ(odd.cause(), Cause::kInvalidArgument);
}

// A Result takes either a value or a failed Status; value_or and value show the two ways of
// reading one that failed.
TEST(Result, HoldsAValueOrAFailureNeverNeither) {
  Result<int> five = 5;
  ASSERT_TRUE(five.ok());
  EXPECT_EQ(*five, 5);
  EXPECT_TRUE(five.status().ok());

  Result<int> failed = Status(Cause::kTimedOut, "no answer within 5 s");
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.status().cause(), Cause::kTimedOut);
  EXPECT_EQ(failed.value_or(7), 7);
  EXPECT_THROW(failed.value(), std::bad_optional_access);

  // A successful Status carries no value to return, so the Result has to become a failure of its
  // own.
  Result<std::string> empty = Status();  // success without a value
  EXPECT_FALSE(empty.ok());
  EXPECT_EQ(empty.status().cause(), Cause::kInvalidArgument);
}

// The loops rely on enumerators that run without gaps, from kOk to kNotOpen and from kState to
// kNotification. An enumerator added after the last one named here is not visited until the bound
// is moved.
TEST(Names, EveryEnumeratorHasItsOwnName) {
  std::set<std::string_view> causes;
  for (int c = int(Cause::kOk); c <= int(Cause::kNotOpen); ++c) causes.insert(CauseName(Cause(c)));
  // A set drops duplicates, so two causes with the same name would make it smaller than the number
  // of causes.
  EXPECT_EQ(causes.size(), size_t(Cause::kNotOpen) + 1);
  // "unknown" is what a value without its own case yields, so finding it means a missing case.
  EXPECT_EQ(causes.count("unknown"), 0u);

  std::set<std::string_view> kinds;
  for (int k = int(EventKind::kState); k <= int(EventKind::kNotification); ++k)
    kinds.insert(EventKindName(EventKind(k)));
  EXPECT_EQ(kinds.size(), size_t(EventKind::kNotification) + 1);
  EXPECT_EQ(kinds.count("unknown"), 0u);
}

// Compares chosen fields with expected descriptions: each type, number ranges, text lengths,
// fields that can be only read or only written, and fields that depend on a selector such as
// UserIndex.
TEST(ConfigFields, DescribeWhatEachNameTakes) {
  struct Case {
    std::string_view name;
    ConfigType type;
    int64_t min, max;
    size_t max_length;
    bool readable, writable;
    std::string_view selector;
  };
  const Case cases[] = {
      {"SysName", ConfigType::kText, 0, 0, 32, true, true, ""},
      {"SysAdminPassword", ConfigType::kText, 0, 0, 8, true, true, ""},
      {"UserName", ConfigType::kText, 0, 0, 12, true, true, "UserIndex"},
      {"UserIndex", ConfigType::kNumber, 0, 63, 0, true, true, ""},
      {"TriggerIndex", ConfigType::kNumber, 0, 1, 0, true, true, ""},
      {"TriggerOutputTimeIndex", ConfigType::kNumber, 0, 1, 0, false, true, ""},
      {"TriggerOutputTime", ConfigType::kNumber, -32768, 65535, 0, true, true, "TriggerOutputTimeIndex"},
      {"TriggerMailSender", ConfigType::kText, 0, 0, 64, true, true, "TriggerIndex"},
      {"ImageBrightness", ConfigType::kNumber, -32768, 65535, 0, true, true, ""},
      {"DeviceType", ConfigType::kNumber, -2147483648LL, 4294967295LL, 0, true, true, ""},
      {"SysIPAddress", ConfigType::kAddress, 0, 0, 0, true, true, ""},
      {"SysLANPortMac", ConfigType::kMac, 0, 0, 0, true, false, ""},
      {"SysLANDPortMac", ConfigType::kMac, 0, 0, 0, false, true, ""},
      {"ImageVideoSource", ConfigType::kNumber, 0, 1, 0, false, true, ""},
      {"WlanWEPKey", ConfigType::kText, 0, 0, 14, true, true, ""},
      {"WlanWEPKeyHEX", ConfigType::kText, 0, 0, 28, true, true, ""},
  };
  for (const Case& c : cases) {
    // Puts the field's name into any failure message, as all rows share the same checks.
    SCOPED_TRACE(c.name);
    auto f = FindConfigField(c.name);
    // Must be an ASSERT: the lines below dereference the result.
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type, c.type);
    EXPECT_EQ(f->min, c.min);
    EXPECT_EQ(f->max, c.max);
    EXPECT_EQ(f->max_length, c.max_length);
    EXPECT_EQ(f->readable, c.readable);
    EXPECT_EQ(f->writable, c.writable);
    EXPECT_EQ(f->selector, c.selector);
  }
  EXPECT_FALSE(FindConfigField("sysname"));  // names compare exactly
  EXPECT_FALSE(FindConfigField("UserTable"));
}

// Walks the whole table, so a new field is covered without a row above. It must be readable or
// writable, a number needs a range of at least two values, and a text must allow at least one
// character.
TEST(ConfigFields, EveryFieldTakesSomething) {
  for (const ConfigField& f : ConfigFields()) {
    SCOPED_TRACE(f.name);
    EXPECT_TRUE(f.readable || f.writable);
    if (f.type == ConfigType::kNumber) {
      EXPECT_LT(f.min, f.max);
    }
    if (f.type == ConfigType::kText) {
      EXPECT_GT(f.max_length, 0u);
    }
  }
}

}  // namespace
}  // namespace tavik
