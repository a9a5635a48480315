// The command-line conventions and the time and MAC address texts.
#include <gtest/gtest.h>

#include "address_text.h"
#include "args.h"
#include "time_text.h"

namespace {

TEST(Args, EqualsFormRepeatsSwitchesAndPositionals) {
  std::optional<std::string> host, out;
  bool json = false;
  std::vector<std::string> sets, rest;
  // The places after the name are value, flag and list; a nullptr skips the ones an option does
  // not use.
  std::vector<tools::Option> opts{
      {"--host", &host}, {"--out", &out}, {"--json", nullptr, &json}, {"--set", nullptr, nullptr, &sets}};
  // "-x.jpg" follows "--out" and so becomes its value, while the last "--json" comes after "--"
  // and lands in rest instead of setting the switch again.
  std::vector<std::string> args = {"prog",      "--host=a:1", "--out", "-x.jpg", "--set", "A=1",
                                   "--set=B=2", "--json",     "list",  "--",     "--json"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  ASSERT_EQ(tools::ParseArgs(int(argv.size()), argv.data(), opts, "prog", "usage\n", &rest), tools::kOk);
  EXPECT_EQ(*host, "a:1");
  EXPECT_EQ(*out, "-x.jpg");
  EXPECT_TRUE(json);
  EXPECT_EQ(sets, (std::vector<std::string>{"A=1", "B=2"}));
  EXPECT_EQ(rest, (std::vector<std::string>{"list", "--json"}));

  struct Bad {
    std::vector<std::string> args;
    const char* message;
  };
  // Each case breaks one rule, and stderr must hold exactly the message followed by the usage. No
  // case reaches a positional argument: "--hots" ends the parse before "x" is looked at.
  for (const Bad& b : std::vector<Bad>{{{"--json=1"}, "--json takes no value"},
                                       {{"--host"}, "--host needs a value"},
                                       {{"--hots", "x"}, "unknown option '--hots'"}}) {
    std::vector<std::string> all = {"prog"};
    all.insert(all.end(), b.args.begin(), b.args.end());
    std::vector<char*> av;
    for (auto& a : all) av.push_back(a.data());
    testing::internal::CaptureStderr();
    EXPECT_EQ(tools::ParseArgs(int(av.size()), av.data(), opts, "prog", "usage\n", nullptr), tools::kUsage);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("prog: ") + b.message + "\nusage\n");
  }
}

TEST(Args, VersionAndHelpEndTheProgramWell) {
  for (const char* a : {"--version", "-h", "--help"}) {
    // The program name has two words, so the version output also shows that only the part before
    // the space is printed.
    std::vector<std::string> all = {"tavik probe", a};
    std::vector<char*> av;
    for (auto& s : all) av.push_back(s.data());
    testing::internal::CaptureStdout();
    // The option list is empty because help and version are handled before any lookup in it.
    EXPECT_EQ(tools::ParseArgs(2, av.data(), {}, "tavik probe", "usage: tavik probe\n"), tools::kHelpShown);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, std::string(a) == "--version" ? "tavik " TAVIK_TEST_VERSION "\n" : "usage: tavik probe\n");
  }
}

TEST(MacText, BothFormsAndNothingElse) {
  const tools::Mac want{0x00, 0x50, 0xC2, 0x01, 0x02, 0xFE};
  // Case does not matter and a part may have a single digit; the last text gives the same bytes in
  // decimal, 0xC2 being 194 and 0xFE 254.
  for (const char* ok : {"00:50:C2:01:02:FE", "00-50-c2-01-02-fe", "0:50:c2:1:2:fe", "0.80.194.1.2.254"})
    EXPECT_EQ(tools::ParseMac(ok), want) << ok;
  // Among these are too few and too many parts, a value above 255, a digit that is not
  // hexadecimal, a minus sign, mixed separators and a part of three hexadecimal digits. The final
  // dot in the last one makes a seventh, empty part.
  for (const char* bad :
       {"", "00:50:C2:01:02", "00:50:C2:01:02:03:04", "0.80.194.1.2.256", "00:50:C2:01:02:3G",
        "0.80.194.1.2.-1", "00:50.C2:01:02:03", "000:50:C2:01:02:03", "0.80.194.1.2.3."})
    EXPECT_FALSE(tools::ParseMac(bad)) << bad;
  EXPECT_EQ(tools::DottedMac(want), "0.80.194.1.2.254");
  EXPECT_TRUE(tools::IsIpv4("10.0.0.255"));
  for (const char* bad : {"10.0.0", "10.0.0.256", "10.0.0.1 ", "0x0a.0.0.1", "10.0.0.1.2", ""})
    EXPECT_FALSE(tools::IsIpv4(bad)) << bad;
}

TEST(TimeText, IsoOutAndThreeFormsIn) {
  // 29 February in a leap year exercises the longest February; the first bad text below is the
  // same day in 2023, which does not exist.
  const tools::CivilTime t{2024, 2, 29, 13, 5, 9};
  EXPECT_EQ(tools::IsoTime(t), "2024-02-29T13:05:09");
  for (const char* in : {"2024-02-29 13:05:09", "2024-02-29T13:05:09", "2024/02/29 13:05:09"})
    EXPECT_EQ(tools::IsoFromCameraText(in), "2024-02-29T13:05:09") << in;
  // The others fail on a trailing character, month 13, mixed separators, hour 24, a year before
  // 1970 and empty text.
  for (const char* bad : {"2023-02-29 00:00:00", "2024-01-01 00:00:00x", "2024-13-01 00:00:00",
                          "2024/01-01 00:00:00", "2024-01-01 24:00:00", "1969-12-31 23:59:59", ""})
    EXPECT_FALSE(tools::ParseTime(bad)) << bad;
  // Text that does not parse comes back unchanged.
  EXPECT_EQ(tools::IsoFromCameraText("not a time"), "not a time");
  EXPECT_EQ(tools::Weekday(2024, 2, 29), 4);  // a Thursday
  // The round trip through the chrono type must give back the same fields.
  const tools::CivilTime back = tools::ToCivil(tools::ToLocal(t));
  EXPECT_EQ(tools::IsoTime(back), "2024-02-29T13:05:09");
}

}  // namespace
