// Retention: the plan's order and reasons as a table, then real segments
// with tiny limits: the oldest go first and the one being written stays.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "serve/record/camera_recorder.h"
#include "serve/record/retention_plan.h"
#include "serve/record/storage.h"
#include "serve/record/test_pictures.h"

namespace record {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const WallTime kNow = std::chrono::system_clock::from_time_t(1714521600);  // 2024-05-01 00:00 UTC

// Makes a segment entry with no file behind it, which is enough because the plan never touches the
// disk. The hour is added after going back whole days: 40 days ago at hour 1 is 2024-03-22 01:00.
SegmentInfo Seg(const char* camera, int days_ago, int hour, uint64_t bytes) {
  SegmentName n =
      SegmentName::At(camera, kNow - std::chrono::hours(24) * days_ago + std::chrono::hours(hour), "mp4");
  return {n, "/s/" + n.RelativePath(), bytes, 60, SegmentFormat::kMp4H264};
}

TEST(RetentionPlan, OldestFirstForEachLimit) {
  // Segment names hold a day and a time of day, so the zone is fixed before the first one is made.
  setenv("TZ", "UTC", 1);
  tzset();
  // Two cameras are mixed in order of age, to show that the plan goes by time and not by camera.
  const std::vector<SegmentInfo> segs = {Seg("a", 40, 1, 100), Seg("b", 35, 2, 100), Seg("a", 3, 1, 300),
                                         Seg("b", 2, 1, 300), Seg("a", 1, 1, 300)};
  const uint64_t total = 1100;
  // The free space case starts at 1000 and needs 1250: deleting 100, 100 and 300 gives 1100, 1200
  // and 1500, so three go. In "age then bytes" the two old segments leave 900, and two more of 300
  // must go to get under 500.
  struct Case {
    const char* what;
    RetentionLimits limits;
    std::optional<uint64_t> free_bytes;
    std::vector<size_t> deleted;
    const char* reason_of_last;
  } cases[] = {
      {"no limits", {}, 0, {}, ""},
      {"age", {0, 30, 0}, 1000, {0, 1}, "max_age_days"},
      {"bytes", {700, 0, 0}, 1000, {0, 1, 2}, "max_bytes"},
      {"free space", {0, 0, 1250}, 1000, {0, 1, 2}, "min_free_mb"},
      {"free space unknown", {0, 0, 1250}, std::nullopt, {}, ""},
      {"age then bytes", {500, 30, 0}, 1000, {0, 1, 2, 3}, "max_bytes"},
      {"everything would go", {1, 0, 0}, 1000, {0, 1, 2, 3, 4}, "max_bytes"},
  };
  for (const Case& c : cases) {
    auto plan = PlanRetention(segs, total, c.free_bytes, kNow, c.limits);
    std::vector<size_t> got;
    // Turns the planned segments back into their indexes by path, so that a case can list plain
    // numbers and the order is compared too.
    for (const Deletion& d : plan)
      for (size_t i = 0; i < segs.size(); ++i)
        if (segs[i].path == d.segment.path) got.push_back(i);
    EXPECT_EQ(got, c.deleted) << c.what;
    if (!plan.empty()) {
      // Just the last reason is checked, which in the mixed case shows that the size rule took
      // over from the age rule.
      EXPECT_NE(plan.back().reason.find(c.reason_of_last), std::string::npos) << c.what;
    }
  }
  // What the caller keeps is passed over (its bytes still count), the rest
  // still goes oldest first.
  auto plan = PlanRetention(segs, total, 1000, kNow, {700, 0, 0}, {segs[0].path});
  // The total stays 1100 with the first segment kept, then falls to 1000 and to 700. Exactly 700
  // is not over the limit, so the walk stops there.
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].segment.path, segs[1].path);
  EXPECT_EQ(plan[1].segment.path, segs[2].path);
}

TEST(Retention, TinyBudgetDeletesOldestAndNeverTheOpenSegment) {
  setenv("TZ", "UTC", 1);
  tzset();
  testing::TempDir tmp;
  testing::Pictures pics;
  std::vector<std::string> log;
  std::mutex log_mu;
  StorageSettings ss;
  ss.dir = tmp / "store";
  ss.period = 3600s;
  Storage storage(ss, [&](const std::string& line) {
    std::lock_guard<std::mutex> lock(log_mu);
    log.push_back(line);
  });
  ASSERT_TRUE(storage.Open());

  RecorderSettings rs;
  rs.camera = "cam1";
  rs.storage = ss.dir;
  rs.format = SegmentFormat::kAviMjpeg;
  rs.policy = {RecordMode::kContinuous, 1s, 0s, 0s};
  const SteadyTime t0 = SteadyTime{} + 1h;
  // The last picture arrives at t0 + 6.4 s, so this fixed time lies just after it.
  rs.now = [t0] { return t0 + 6500ms; };  // the camera's time: no stall
  std::vector<std::string> closed;
  CameraRecorder rec(rs, [&](const RecorderEvent& e) {
    if (e.kind != RecorderEvent::Kind::kClosed) return;
    closed.push_back(e.segment.path);
    storage.Added(e.segment.path);
  });
  const WallTime wall0 = kNow + 10h;
  // The wall clock starts on a whole second, so a new file begins at pictures 10, 20 and so on up
  // to 60. Six files are closed, and the seventh is open with five pictures.
  for (int i = 0; i < 65; ++i) {  // 6.5 segments of one second
    // Each picture is copied so that its times can be set to the test's own time line, which makes
    // the boundaries independent of how fast the loop runs.
    auto p = std::make_shared<StoredPicture>(*pics.At(uint64_t(i)));
    p->arrived = t0 + i * 100ms;
    p->wall = wall0 + i * 100ms;
    rec.Push(p);
  }
  // The recorder's callback fills the list of closed files without a lock, so the list is read
  // after the pushed pictures have been dealt with.
  rec.Sync();
  ASSERT_EQ(closed.size(), 6u);
  const std::string open = rec.open_part();
  ASSERT_FALSE(open.empty());
  // Each closed file holds ten pictures, so the first one's size serves as the measure for all. A
  // budget of two and a half such files leaves room for two.
  const uint64_t one = fs::file_size(closed[0]);

  // Budget for about two segments; then nothing at all.
  Storage budget({ss.dir, {one * 2 + one / 2, 0, 0}, 3600s, nullptr, [] { return kNow; }},
                 [&](const std::string& l) {
                   std::lock_guard<std::mutex> lock(log_mu);
                   log.push_back(l);
                 });
  // The index is filled by Scan and not by Open, which also recovers part files, while the
  // recorder is still writing one.
  budget.index().Scan(ss.dir);
  EXPECT_EQ(budget.ApplyRetention(), 4u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(fs::exists(closed[i]), i >= 4) << closed[i];
  // A limit of one byte asks for everything to go. This storage has no log callback, so its two
  // deletions do not appear in the lines counted below.
  Storage none({ss.dir, {1, 0, 0}, 3600s, nullptr, [] { return kNow; }}, nullptr);
  none.index().Scan(ss.dir);
  EXPECT_EQ(none.ApplyRetention(), 2u);
  EXPECT_TRUE(fs::exists(open)) << "the segment being written stays";

  std::lock_guard<std::mutex> lock(log_mu);
  std::vector<std::string> deletions;
  for (const auto& l : log)
    if (l.find("deleted") != std::string::npos) deletions.push_back(l);
  ASSERT_EQ(deletions.size(), 4u);
  EXPECT_NE(deletions[0].find(closed[0]), std::string::npos) << "oldest first";
  EXPECT_NE(deletions[3].find(closed[3]), std::string::npos);
  EXPECT_NE(deletions[0].find("max_bytes"), std::string::npos) << deletions[0];
  rec.Stop();
}

TEST(Storage, OpenRecoversAndIndexes) {
  setenv("TZ", "UTC", 1);
  tzset();
  testing::TempDir tmp;
  testing::Pictures pics;
  const fs::path day = tmp.dir / "cam2" / "2024-05-01";
  fs::create_directories(day);
  // The part file sits where a recorder would put it: camera folder, day folder, then the time as
  // its name.
  auto w = MakeSegmentWriter(SegmentFormat::kAviMjpeg, (day / "10-00-00.avi.part").string(), {});
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(w->Write(pics.At(uint64_t(i)), i * 100ms).ok());
  w.reset();  // a writer that never closed: the index was never written
  std::ofstream(day / "notes.txt") << "not a segment";
  std::vector<std::string> log;
  Storage s({tmp.dir.string(), {}, 3600s, nullptr, nullptr}, [&](const std::string& l) { log.push_back(l); });
  ASSERT_TRUE(s.Open());
  // The recovered file is the one entry; the text file beside it is not indexed.
  ASSERT_EQ(s.index().size(), 1u);
  EXPECT_EQ(s.index().Query("", WallTime::min(), WallTime::max()).size(), 1u) << "open bounds";
  EXPECT_EQ(s.index().Query("cam9", WallTime::min(), WallTime::max()).size(), 0u);
  // A segment's id is its camera, day and final file name joined by dots, without the part suffix.
  auto info = s.index().Find("cam2.2024-05-01.10-00-00.avi");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->format, SegmentFormat::kAviMjpeg);
  EXPECT_FALSE(fs::exists(day / "10-00-00.avi.part"));
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find("recovered"), std::string::npos);
  EXPECT_TRUE(s.Delete("cam2.2024-05-01.10-00-00.avi", "asked"));
  // The id left the index with the first deletion, so a second request finds nothing and reports
  // false.
  EXPECT_FALSE(s.Delete("cam2.2024-05-01.10-00-00.avi", "asked"));
  EXPECT_EQ(s.index().size(), 0u);
}

}  // namespace
}  // namespace record
