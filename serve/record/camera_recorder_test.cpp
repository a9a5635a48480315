// The recorder with real segment files: no picture lost at segment
// boundaries (counted in the files by ffprobe), a motion recording that
// holds its pre-motion pictures, a stalled camera's segment closed, and a
// full disk that pauses the recording and lets it resume.
#include "serve/record/camera_recorder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "serve/record/test_pictures.h"

namespace record {
namespace {

using namespace std::chrono_literals;
using testing::CheckFile;
using testing::Pictures;
using testing::TempDir;
namespace fs = std::filesystem;

// 2024-05-01 09:59:55 UTC.
const WallTime kWall0 = std::chrono::system_clock::from_time_t(1714521600 + 9 * 3600 + 59 * 60 + 55);
const SteadyTime kSteady0 = SteadyTime{} + std::chrono::hours(1);

struct Harness {
  TempDir tmp;
  Pictures pics;
  std::atomic<int64_t> now_ns{0};
  std::mutex mu;
  std::vector<RecorderEvent> events;

  Harness() {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  RecorderSettings Settings(SegmentFormat format, PolicySettings policy) {
    RecorderSettings s;
    s.camera = "cam1";
    s.storage = tmp.dir.string();
    s.format = format;
    s.policy = policy;
    s.now = [this] { return kSteady0 + std::chrono::nanoseconds(now_ns.load()); };
    return s;
  }
  CameraRecorder::EventFn Events() {
    return [this](const RecorderEvent& e) {
      std::lock_guard<std::mutex> lock(mu);
      events.push_back(e);
    };
  }
  // Picture i of a camera sending 10 a second from kWall0.
  PicturePtr Picture(int i) {
    auto p = std::make_shared<StoredPicture>(*pics.At(uint64_t(i)));
    p->arrived = kSteady0 + i * 100ms;
    p->wall = kWall0 + i * 100ms;
    now_ns = (i * 100ms).count() * 1000000;
    return p;
  }
  std::vector<std::string> Files() {
    std::vector<std::string> files;
    for (auto& e : fs::recursive_directory_iterator(tmp.dir))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), tmp.dir).string());
    std::sort(files.begin(), files.end());
    return files;
  }
};

class RecorderFormats : public ::testing::TestWithParam<SegmentFormat> {};

TEST_P(RecorderFormats, SegmentBoundariesLoseNoPicture) {
  Harness h;
  CameraRecorder rec(h.Settings(GetParam(), {RecordMode::kContinuous, 10s, 0s, 0s}), h.Events());
  for (int i = 0; i < 250; ++i) rec.Push(h.Picture(i));
  rec.Stop();
  const std::string ext(SegmentExtension(GetParam()));
  std::vector<std::string> expected = {"cam1/2024-05-01/09-59-55." + ext, "cam1/2024-05-01/10-00-00." + ext,
                                       "cam1/2024-05-01/10-00-10." + ext};
  ASSERT_EQ(h.Files(), expected);
  long total = 0;
  std::vector<long> per_file;
  for (const auto& f : expected) {
    auto c = CheckFile(h.tmp / f);
    EXPECT_TRUE(c.decodes) << f << ": " << c.errors;
    per_file.push_back(c.packets);
    total += c.packets;
  }
  EXPECT_EQ(per_file, (std::vector<long>{50, 100, 100}));
  EXPECT_EQ(total, 250);
  RecorderCounters n = rec.counters();
  EXPECT_EQ(n.written, 250u);
  EXPECT_EQ(n.dropped, 0u);
  EXPECT_EQ(n.segments, 3u);
  std::lock_guard<std::mutex> lock(h.mu);
  int opened = 0, closed = 0;
  for (const auto& e : h.events) {
    opened += e.kind == RecorderEvent::Kind::kOpened;
    closed += e.kind == RecorderEvent::Kind::kClosed;
  }
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(closed, 3);
}

INSTANTIATE_TEST_SUITE_P(Formats, RecorderFormats,
                         ::testing::Values(SegmentFormat::kAviMjpeg, SegmentFormat::kMp4H264,
                                           SegmentFormat::kAviMp43),
                         [](const auto& info) { return testing::FormatTestName(info.param); });

TEST(Recorder, MotionRecordingHoldsItsPreSeconds) {
  Harness h;
  CameraRecorder rec(h.Settings(SegmentFormat::kAviMjpeg, {RecordMode::kMotion, 60s, 2s, 1s}), h.Events());
  for (int i = 0; i < 100; ++i) {
    rec.Push(h.Picture(i));
    if (i == 30) rec.Motion(kSteady0 + 3s);  // seen in picture 30
  }
  rec.Sync();
  EXPECT_EQ(rec.state(), RecorderState::kWaiting);
  rec.Stop();
  // 1.0 s (two seconds before) up to 4.0 s (one second after).
  ASSERT_EQ(h.Files(), std::vector<std::string>{"cam1/2024-05-01/09-59-56.avi"});
  auto c = CheckFile(h.tmp / h.Files()[0]);
  EXPECT_EQ(c.packets, 31);
  EXPECT_TRUE(c.decodes) << c.errors;
}

TEST(Recorder, StalledCameraClosesItsSegment) {
  Harness h;
  CameraRecorder rec(h.Settings(SegmentFormat::kAviMjpeg, {RecordMode::kContinuous, 60s, 0s, 0s}),
                     h.Events());
  for (int i = 0; i < 20; ++i) rec.Push(h.Picture(i));
  rec.Sync();
  EXPECT_EQ(rec.state(), RecorderState::kRecording);
  EXPECT_EQ(rec.open_part(), h.tmp / "cam1/2024-05-01/09-59-55.avi.part");
  h.now_ns += std::chrono::nanoseconds(11s).count();
  rec.Sync();
  EXPECT_EQ(rec.state(), RecorderState::kWaiting);
  EXPECT_EQ(rec.open_part(), "");
  EXPECT_EQ(h.Files(), std::vector<std::string>{"cam1/2024-05-01/09-59-55.avi"});
}

// In a private mount namespace, the storage is a 3 MB tmpfs that a filler
// file fills up. Runs in a child process (the mount namespace is the
// process's); needs root.
TEST(Recorder, FullDiskPausesAndResumes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace with a small tmpfs";
  TempDir tmp;
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(10);
    if (mount("tmpfs", tmp.dir.c_str(), "tmpfs", 0, "size=3m") != 0) _exit(11);
    Harness h;
    h.tmp.dir = tmp.dir;
    RecorderSettings s = h.Settings(SegmentFormat::kAviMjpeg, {RecordMode::kContinuous, 60s, 0s, 0s});
    s.storage = (tmp.dir / "store").string();
    s.resume_free_bytes = 1 << 20;
    s.retry = 1s;
    CameraRecorder rec(s, h.Events());
    {
      std::ofstream filler(tmp.dir / "filler");
      filler << std::string(size_t(2800) << 10, 'x');
    }
    int i = 0;
    for (; i < 3000 && rec.state() != RecorderState::kPausedDiskFull; ++i) {
      rec.Push(h.Picture(i));
      rec.Sync();
    }
    if (rec.state() != RecorderState::kPausedDiskFull) _exit(12);
    if (rec.state_text().find("No space left") == std::string::npos) _exit(13);
    for (int k = 0; k < 5; ++k, ++i) rec.Push(h.Picture(i));  // the camera goes on; nothing is written
    rec.Sync();
    fs::remove(tmp.dir / "filler");
    h.now_ns += std::chrono::nanoseconds(2s).count();
    rec.Sync();
    if (rec.state() != RecorderState::kWaiting) _exit(14);
    for (int k = 0; k < 10; ++k, ++i) rec.Push(h.Picture(i + 20));
    rec.Stop();
    // The segments before were kept whole (or recovered) up to the full
    // disk (one of them crossed 10:00:00), the last one holds the pictures
    // after the resume.
    auto files = h.Files();
    if (files.size() < 2) _exit(15);
    for (auto& f : files) {
      if (f.find(".part") != std::string::npos) _exit(16);
      auto c = CheckFile(h.tmp / f);
      if (!c.decodes || c.packets == 0) _exit(17);
    }
    if (CheckFile(h.tmp / files.back()).packets != 10) _exit(18);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child failed at its check " << WEXITSTATUS(status);
}

}  // namespace
}  // namespace record
