// Segment boundaries on round local times, continuous and motion recording
// decided picture by picture, and the pre-motion buffer's bounds.
#include "serve/record/recording_policy.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

#include "serve/record/pre_buffer.h"

namespace record {
namespace {

using namespace std::chrono_literals;
using Action = RecordingPolicy::Action;

// Pins the process to UTC before each test. Segment boundaries are counted from local midnight, so
// in another zone the times made by At would sit at other distances from a boundary.
class UtcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    // setenv alone may not reach the C library's cached zone; tzset makes it read TZ again.
    tzset();
  }
};

// 2024-05-01 at h:m:s UTC.
WallTime At(int h, int m, double s) {
  // An hour of 24 is accepted and means the next midnight. The seconds may carry a fraction, which
  // the cast cuts to whole clock ticks.
  return std::chrono::system_clock::from_time_t(1714521600 + h * 3600 + m * 60) +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(s));
}

using PolicyTest = UtcTest;

TEST_F(PolicyTest, BoundariesFallOnMultiplesSinceMidnight) {
  // A time already on a boundary gets the following one, never itself. For 23:59:55 with 7 s
  // steps, the next multiple would be 86401 s after midnight, past the day's 86400, so midnight
  // ends the segment.
  struct Case {
    WallTime t;
    std::chrono::seconds segment;
    WallTime next;
  } cases[] = {
      {At(10, 0, 0), 10s, At(10, 0, 10)},      {At(10, 0, 9.99), 10s, At(10, 0, 10)},
      {At(10, 7, 30), 600s, At(10, 10, 0)},    {At(23, 59, 55), 7s, At(24, 0, 0)},  // midnight comes first
      {At(23, 30, 0), 3600s, At(24, 0, 0)},    {At(0, 0, 0), 86400s, At(24, 0, 0)},
      {At(13, 0, 1), 7 * 3600s, At(14, 0, 0)},  // 7 h steps from midnight: 0, 7, 14, 21
  };
  for (const Case& c : cases)
    EXPECT_EQ(NextBoundary(c.t, c.segment), c.next) << std::chrono::system_clock::to_time_t(c.t);
}

TEST_F(PolicyTest, ContinuousStartsAFileAtEachBoundary) {
  RecordingPolicy p({RecordMode::kContinuous, 10s, 0s, 0s});
  const SteadyTime t0{};
  std::vector<int> starts;
  for (int i = 0; i < 250; ++i) {  // 09:59:55 .. 10:00:19.9 at 10 a second
    Action a = p.OnPicture(t0 + i * 100ms, At(9, 59, 55 + i / 10.0));
    ASSERT_TRUE(a == Action::kStart || a == Action::kWrite);
    if (a == Action::kStart) starts.push_back(i);
  }
  // The first picture starts a file at once, in the middle of a segment. Picture 50 falls on
  // 10:00:00 and picture 150 on 10:00:10.
  EXPECT_EQ(starts, (std::vector<int>{0, 50, 150}));
  p.Closed();  // e.g. a failed write: the next picture begins a new file
  EXPECT_EQ(p.OnPicture(t0 + 25s, At(10, 0, 20.1)), Action::kStart);
}

TEST_F(PolicyTest, MotionRecordsFromPreUntilPostAfterTheLastMotion) {
  RecordingPolicy p({RecordMode::kMotion, 60s, 3s, 2s});
  const SteadyTime t0{};
  auto pic = [&](double s) {
    return p.OnPicture(t0 + std::chrono::milliseconds(int(s * 1000)), At(8, 0, s));
  };
  EXPECT_EQ(pic(1), Action::kHold);
  EXPECT_TRUE(p.OnMotion(t0 + 5s));
  // The motion at 5 s less the 3 s of pre-motion time.
  EXPECT_EQ(p.HeldFrom(), t0 + 2s);
  EXPECT_FALSE(p.OnMotion(t0 + 6s)) << "a motion during the recording extends it";
  // Held pictures are handed in after the motion with their own earlier times, so the policy must
  // accept a picture older than the motion that began the recording.
  EXPECT_EQ(pic(2), Action::kStart);  // the first held picture
  EXPECT_EQ(pic(7.9), Action::kWrite);
  // The last motion at 6 s plus 2 s of post time gives 8 s. That instant still belongs to the
  // recording; only a later one ends it.
  EXPECT_FALSE(p.Due(t0 + 8s));
  EXPECT_TRUE(p.Due(t0 + 8100ms));
  EXPECT_EQ(pic(8.1), Action::kStop);
  EXPECT_EQ(pic(8.2), Action::kHold);
  EXPECT_TRUE(p.OnMotion(t0 + 20s)) << "a later motion begins a new recording";
  EXPECT_EQ(pic(20), Action::kStart);

  RecordingPolicy off({RecordMode::kOff, 60s, 3s, 2s});
  EXPECT_FALSE(off.OnMotion(t0));
  EXPECT_EQ(off.OnPicture(t0, At(8, 0, 0)), Action::kHold);
}

TEST(PreBuffer, KeepsTheLastSpanWithinItsBytes) {
  PreBuffer b(2s, 1000);
  const SteadyTime t0{};
  auto pic = [&](int ms, size_t bytes) {
    return MakePicture(std::vector<uint8_t>(bytes), t0 + std::chrono::milliseconds(ms), {}, uint64_t(ms));
  };
  for (int ms = 0; ms <= 5000; ms += 500) b.Push(pic(ms, 100));
  // Eleven pictures went in. The span includes both its ends, so the one exactly 2 s older than
  // the newest stays.
  EXPECT_EQ(b.size(), 5u);  // 3.0 .. 5.0 s
  b.Push(pic(5100, 700));   // over 1000 bytes: the oldest go
  // The picture at 3.0 s is now 2.1 s old and goes, leaving 1100 bytes; the one at 3.5 s goes for
  // size. Exactly 1000 bytes is allowed.
  EXPECT_EQ(b.bytes(), 1000u);
  EXPECT_EQ(b.size(), 4u);
  auto taken = b.TakeFrom(t0 + 4500ms);
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0]->sequence, 4500u);
  EXPECT_EQ(taken[2]->sequence, 5100u);
  // Taking empties the buffer: the picture at 4.0 s, older than the time asked for, is dropped and
  // not returned.
  EXPECT_EQ(b.size(), 0u);
  EXPECT_EQ(b.bytes(), 0u);
}

}  // namespace
}  // namespace record
