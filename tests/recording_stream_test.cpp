// Recording a live stream from the simulated camera: every way the host or
// the stream ends it leaves a complete, playable file on the camera's time
// line.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "camsim/camsim.h"
#include "recording_fixture.h"
#include "stream_fixture.h"

namespace {

using streamtest::Session;
using streamtest::WaitUntil;

TEST(RecordingStream, EveryEndOfALiveRecording) {
  enum End { kStopRecording, kStopImmediately, kStop, kDestroy };
  struct Case {
    const char* name;
    End end;
    bool grey;
  } cases[] = {{"stop_recording", kStopRecording, false},
               {"stop_immediately", kStopImmediately, true},
               {"stop_playing", kStop, false},
               {"destroy_control", kDestroy, false}};
  rectest::TempDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = std::make_shared<camsim::CameraState>();
    camsim::HttpOptions o;
    o.video.fps = 10;
    o.video.grey = c.grey;
    camsim::HttpCamera cam(state, o);
    auto s = std::make_unique<Session>(cam.port());
    const std::string path = tmp / (std::string(c.name) + ".avi");
    s->c->rec.AVIFileName.set(path);
    s->c->rec.MinDiskSpace = 0;
    ASSERT_EQ(s->c->Play(), S_OK);
    ASSERT_EQ(s->c->StartRecording(), S_OK);
    ASSERT_TRUE(WaitUntil([&] { return s->c->rec.RecordingInit.load() == 1; }, 10000));
    LONG status = 0;
    s->c->get_Status(&status);
    EXPECT_EQ(status, 2);
    const uint64_t at_start = s->handed_on();
    ASSERT_TRUE(WaitUntil([&] { return s->handed_on() >= at_start + 8; }, 10000));
    switch (c.end) {
      case kStopRecording:
        s->c->StopRecording();
        ASSERT_TRUE(WaitUntil([&] { return s->c->rec.RecordingInit.load() == 0; }, 5000));
        ASSERT_TRUE(WaitUntil(
            [&] {
              LONG st = 0;
              s->c->get_Status(&st);
              return st == 1;
            },
            5000));
        s->c->Stop();
        break;
      case kStopImmediately:
        s->c->StopRecordingImmediately();
        EXPECT_EQ(s->c->rec.RecordingInit.load(), 0);
        s->c->Stop();
        break;
      case kStop:
        s->c->Stop();
        EXPECT_EQ(s->c->rec.RecordingInit.load(), 0);
        EXPECT_EQ(s->c->rec.Recording.load(), 0);
        break;
      case kDestroy:
        s.reset();
        break;
    }
    s.reset();
    avi::probe::Probe p = avi::probe::ProbeFile(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.codec_name, "msmpeg4v3");
    EXPECT_EQ(p.codec_tag_string, "MP43");
    EXPECT_EQ(p.time_base, "1/30");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    ASSERT_GE(p.nb_read_frames, 8);
    EXPECT_GT(p.nb_frames, 0) << "not finished";
    ASSERT_FALSE(p.pts.empty());
    EXPECT_EQ(p.pts.front(), 1);
    EXPECT_EQ(p.nb_frames, p.pts.back() + 1);
    // At most ten pictures a second: three slots apart on average, more when
    // a loaded machine reads them more slowly, never side by side.
    double gap = double(p.pts.back() - p.pts.front()) / double(p.pts.size() - 1);
    EXPECT_GT(gap, 2.0);
    EXPECT_LT(gap, 10.0);
    int rc = -1;
    EXPECT_EQ(avi::probe::DecodeErrors(path, &rc), "");
    EXPECT_EQ(rc, 0);
  }
}

}  // namespace

// An unpaced TCP-mode camera sends pictures as fast as they are asked for,
// hundreds a second and more: the file still lasts as long as the recording.
TEST(RecordingStream, FastCameraFileLastsAsLongAsTheRecording) {
  auto state = std::make_shared<camsim::CameraState>();
  camsim::TcpSettings t;
  t.frame_rate = 0;  // no pacing
  state->SetTcp(t);
  camsim::TcpCamera cam(state);
  Session s(cam.port(), 0);
  rectest::TempDir tmp;
  const std::string path = tmp / "fast.avi";
  s.c->rec.AVIFileName.set(path);
  s.c->rec.MinDiskSpace = 0;
  ASSERT_EQ(s.c->Play(), S_OK);
  ASSERT_TRUE(WaitUntil([&] { return s.handed_on() >= 3; }, 10000));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(s.c->StartRecording(), S_OK);
  const uint64_t from = s.handed_on();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  s.c->StopRecordingImmediately();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const uint64_t pictures = s.handed_on() - from;
  s.c->Stop();
  ASSERT_GT(pictures, 100u) << "the camera was not fast enough to show anything";
  avi::probe::Probe p = avi::probe::ProbeFile(path);
  ASSERT_TRUE(p.ok);
  EXPECT_LE(p.duration, wall + 0.1) << pictures << " pictures";
  EXPECT_GE(p.duration, wall / 2) << pictures << " pictures";
}
