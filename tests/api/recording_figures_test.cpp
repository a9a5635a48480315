// What StopRecording says was written is what a player finds in the file:
// recordings one right after another (each file opened at the first picture
// after the last one closed, stopped at whatever moment the test reaches),
// compared with ffprobe's count of decoded frames, its time line and its
// duration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "camera_fixture.h"
#include "platform/avi/probe_testing.h"

namespace {

using apitest::Kind;
using apitest::SimCamera;

class RecordingFigures : public testing::TestWithParam<Kind> {};
INSTANTIATE_TEST_SUITE_P(Api, RecordingFigures, testing::Values(Kind::kHttp, Kind::kTcp), apitest::KindName);

TEST_P(RecordingFigures, BackToBackRecordingsReportTheFramesInTheirFiles) {
  // Fast enough that pictures arrive while each file is closed and the next
  // one opened.
  SimCamera sim(GetParam(), {}, {.width = 160, .height = 120, .fps = 60});
  const std::filesystem::path dir = testing::TempDir() + "api_figures_" + std::to_string(getpid()) +
                                    (GetParam() == Kind::kHttp ? "h" : "t");
  std::filesystem::create_directories(dir);
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  ASSERT_TRUE(cam.Play().ok());

  constexpr int kFiles = 4;
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    const std::filesystem::path file = dir / ("clip" + std::to_string(i) + ".avi");
    ASSERT_TRUE(cam.StartRecording(file).ok());
    // A few pictures in, a different number each time.
    const uint64_t want = 3 + 4 * uint64_t(i);
    ASSERT_TRUE(apitest::Eventually([&] { return cam.recording().frames_written >= want; }));
    auto info = cam.StopRecording();
    ASSERT_TRUE(info.ok()) << info.status().message();

    const avi::probe::Probe p = avi::probe::ProbeFile(file.string());
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(long(info->frames_written), p.nb_read_frames);
    EXPECT_EQ(long(info->time_line_frames), p.nb_frames);
    EXPECT_NEAR(info->seconds(), p.duration, 0.0005);
    EXPECT_GE(info->frames_written, want);
    EXPECT_GT(info->bytes_written, 0u);
    EXPECT_LT(info->bytes_written, std::filesystem::file_size(file));  // headers and index beside
  }
  cam.Stop();
  std::filesystem::remove_all(dir);
}

// A start that gives up while the first picture is going into the file
// (its wait running out between the file's opening and the pipeline's end
// with that picture) must leave nothing under way: the next start opens a
// recording at once, as the record command's retry expects.
TEST_P(RecordingFigures, AStartThatGivesUpLeavesNoRecordingUnderWay) {
  SimCamera sim(GetParam(), {}, {.width = 320, .height = 240, .fps = 60});
  const std::filesystem::path dir =
      testing::TempDir() + "api_giveup_" + std::to_string(getpid()) + (GetParam() == Kind::kHttp ? "h" : "t");
  std::filesystem::create_directories(dir);
  tavik::Camera cam;
  ASSERT_TRUE(cam.Open(sim.target()).ok());
  ASSERT_TRUE(cam.Play().ok());
  ASSERT_TRUE(apitest::Eventually([&] { return cam.counters().pictures >= 2; }));
  const std::filesystem::path file = dir / "clip.avi";
  int gave_up = 0;
  // Waits swept across a picture's time (17 ms at 60 a second), so that
  // some run out in the middle of the first picture's recording step.
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE("attempt " + std::to_string(i));
    tavik::Status s = cam.StartRecording(file, {.wait = std::chrono::milliseconds(i % 20)});
    if (!s.ok()) {
      ASSERT_EQ(s.cause(), tavik::Cause::kTimedOut) << s.message();
      ++gave_up;
      s = cam.StartRecording(file, {.wait = std::chrono::seconds(5)});
      ASSERT_TRUE(s.ok()) << s.message();
    }
    auto info = cam.StopRecording();
    ASSERT_TRUE(info.ok()) << info.status().message();
  }
  EXPECT_GT(gave_up, 0) << "no start gave up: the sweep missed what it is for";
  cam.Stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
