// Picture pipeline: orientation on screen, display size, date stamp, motion
// reactions, snapshot versus motion picture, and JPEG inputs of every kind.
#include "session/pipeline.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/gdi/font.h"
#include "platform/sys/clock.h"
#include "session/pipeline_test_util.h"

namespace session {
namespace {

using testing::Near;
using testing::QuadrantJpeg;
using testing::Rig;
using testing::SolidJpeg;
using testing::TempPath;

void HandOnPictureForTest(Rig& rig, const std::vector<uint8_t>& jpeg) {
  std::lock_guard<std::mutex> lock(rig.pictures.mu);
  std::memcpy(rig.pictures.m_byJpeg.get(), jpeg.data(), jpeg.size());
  rig.pictures.jpeg_len = jpeg.size();
}

constexpr uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF;

TEST(Pipeline, RotationAndMirrorAsShown) {
  // Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
  const auto jpeg = QuadrantJpeg(64, 48, R, G, B, W);
  struct Case {
    int angle, mirror;
    uint32_t top_left, bottom_left;  // colours shown near the window's corners
  } cases[] = {
      {0, 0, R, B}, {90, 0, G, R}, {270, 0, B, W}, {180, 0, W, G}, {0, 1, G, W}, {90, 1, W, B},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.video.RotateAngle = c.angle;
    rig.video.Mirror = c.mirror;
    // Shown 1:1 whatever the rotated size: 64 x 64 covers both orientations.
    rig.video.PreviewWidth = c.angle % 180 ? 48 : 64;
    rig.video.PreviewHeight = c.angle % 180 ? 64 : 48;
    rig.Run(jpeg);
    const int bottom = rig.video.PreviewHeight - 3;
    EXPECT_TRUE(Near(rig.Pixel(2, 2), c.top_left))
        << c.angle << "/" << c.mirror << std::hex << " " << rig.Pixel(2, 2);
    EXPECT_TRUE(Near(rig.Pixel(2, bottom), c.bottom_left)) << c.angle << "/" << c.mirror;
    EXPECT_EQ(rig.Pixel(rig.video.PreviewWidth + 1, 2), W);  // outside the picture: untouched
    EXPECT_EQ(rig.video.m_nFrameCount.load(), 1);
  }
}

TEST(Pipeline, DisplayScalesAndClipsAndZeroShowsNothing) {
  Rig rig(100, 50);
  const auto jpeg = QuadrantJpeg(64, 48, R, G, B, W);
  rig.video.PreviewWidth = 200;  // wider than the window: clipped
  rig.video.PreviewHeight = 40;
  rig.Run(jpeg);
  EXPECT_TRUE(Near(rig.Pixel(90, 2), R));  // x 90 of 200 is still the left half
  EXPECT_TRUE(Near(rig.Pixel(2, 38), B));
  EXPECT_EQ(rig.Pixel(2, 45), W);

  const uint64_t frames = rig.surface->frame();
  rig.video.PreviewWidth = 0;
  const std::string cap = TempPath("zero.jpg");
  std::remove(cap.c_str());
  rig.snapshots.m_sCaptureFile.set(cap);
  rig.snapshots.m_bCaptureRequest = 1;
  rig.Run(jpeg);
  EXPECT_EQ(rig.surface->frame(), frames);            // nothing drawn
  EXPECT_EQ(testing::LoadJpegFile(cap).width(), 64);  // still captured
  EXPECT_EQ(rig.video.m_nFrameCount.load(), 2);
  std::remove(cap.c_str());
}

TEST(Pipeline, FrameCountWrapsAt65530) {
  Rig rig;
  rig.video.m_nFrameCount = 65529;
  rig.Run(SolidJpeg(16, 16, R));
  EXPECT_EQ(rig.video.m_nFrameCount.load(), 0);
}

// The stamp as DrawText renders it for local time `t` into a box of the
// stamp's size, for comparison with what the pipeline drew.
gdi::Surface ExpectedStamp(const sys::LocalTime& t, int bk_mode, uint32_t under) {
  char text[64];
  std::snprintf(text, sizeof text, kStampFormat, t.year, t.month, t.day, t.hour, t.minute, t.second);
  gdi::Surface s(150, 20);
  gdi::FillRect(s, gdi::RECT{0, 0, 150, 20}, under);
  s.bk_mode = bk_mode;
  gdi::DrawText(s, text, gdi::RECT{0, 0, 150, 20}, gdi::DT_CENTER | gdi::DT_VCENTER);
  return s;
}

TEST(Pipeline, DateStampPlacementAndModes) {
  // A black picture; the window shows it 1:1 so the stamp's pixels are exact.
  struct Case {
    int mode;
    int bk_mode;
  } cases[] = {{1, gdi::OPAQUE}, {2, gdi::TRANSPARENT}, {3, gdi::OPAQUE}};
  for (const Case& c : cases) {
    Rig rig(320, 240);
    rig.video.DisplayDateMode = c.mode;
    const sys::LocalTime before = sys::GetLocalTime();
    rig.Run(SolidJpeg(320, 240, 0x000000));
    const sys::LocalTime after = sys::GetLocalTime();
    bool match_any = false;
    for (const sys::LocalTime& t : {before, after}) {
      gdi::Surface want = ExpectedStamp(t, c.bk_mode, 0x000000);
      bool match = true;
      for (int y = 0; y < 20 && match; ++y)
        for (int x = 0; x < 150 && match; ++x) {
          uint32_t got = rig.Pixel(170 + x, 220 + y), exp = want.pixel(x, y);
          // Glyph and cell pixels are exact; the picture under them is JPEG-black.
          match = exp == 0 ? Near(got, 0, 8) : got == exp;
        }
      match_any |= match;
    }
    EXPECT_TRUE(match_any) << "mode " << c.mode;
    // Transparent: no white cells; opaque: white cells around the glyphs.
    EXPECT_EQ(rig.Pixel(170 + 9, 220 + 1) == W, c.bk_mode == gdi::OPAQUE) << c.mode;
    EXPECT_TRUE(Near(rig.Pixel(100, 225), 0, 8));  // left of the box: untouched
    EXPECT_EQ(rig.video.DisplayDateMode.load(), c.mode);
  }
}

TEST(Pipeline, NarrowPictureGetsNoStampText) {
  for (auto [w, h] : {std::pair{149, 100}, std::pair{200, 19}}) {
    Rig rig(w, h);
    rig.video.DisplayDateMode = 1;
    rig.video.PreviewWidth = w;
    rig.video.PreviewHeight = h;
    rig.Run(SolidJpeg(w, h, 0x808080));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_TRUE(Near(rig.Pixel(x, y), 0x808080, 6)) << x << "," << y;
    EXPECT_EQ(rig.video.DisplayDateMode.load(), 1);
  }
}

TEST(Pipeline, MotionReactions) {
  const auto a = SolidJpeg(320, 240, 0x202020), b = SolidJpeg(320, 240, 0xE0E0E0);
  struct Case {
    const char* name;
    int mode, sensitivity;
    std::vector<uint32_t> messages;  // after the first picture (which only loads) and a changed second
    int beeps;
  } cases[] = {
      {"notify", 2, 5, {kMsgMotion}, 0},
      {"beep", 1, 5, {}, 1},
      {"beep and notify", 3, 5, {kMsgMotion}, 1},
      {"insensitive", 3, -100, {}, 0},
      {"save with empty name still posts", 8, 5, {kMsgMotionSaved}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.motion.MotionDetectMode = c.mode;
    rig.motion.MotionSensitivity = c.sensitivity;
    rig.Run(a);
    EXPECT_TRUE(rig.Drain().empty());  // the first picture only loads the reference
    EXPECT_EQ(rig.motion.m_bMotionRefValid, 1);
    const uint64_t beeps = gdi::BeepCount();
    rig.Run(b);
    std::vector<uint32_t> got;
    for (auto [m, wp] : rig.Drain()) {
      got.push_back(m);
      EXPECT_EQ(wp, 7u);
    }
    EXPECT_EQ(got, c.messages);
    EXPECT_EQ(gdi::BeepCount() - beeps, uint64_t(c.beeps));
    rig.motion.MotionDetectMode = 0;
    rig.Run(b);
    EXPECT_EQ(rig.motion.m_bMotionRefValid, 0);
  }
}

// The reference after a run holds the picture as compared — rotated and
// mirrored, but without the date stamp drawn after the comparison.
TEST(Pipeline, ReferenceIsThePictureWithoutTheStamp) {
  const auto jpeg = QuadrantJpeg(320, 240, R, G, B, W);
  for (int angle : {0, 90}) {
    SCOPED_TRACE(angle);
    Rig rig;
    rig.video.RotateAngle = angle;
    rig.video.Mirror = 1;
    rig.video.DisplayDateMode = 1;
    rig.motion.MotionDetectMode = 2;
    rig.Run(jpeg);
    rig.Run(jpeg);
    EXPECT_TRUE(rig.Drain().empty());  // the same picture twice: no motion although the stamp is drawn
    // The same orientation without stamp or motion, decoded afresh.
    Rig plain;
    plain.video.RotateAngle = angle;
    plain.video.Mirror = 1;
    plain.motion.MotionDetectMode = 2;
    plain.Run(jpeg);
    EXPECT_EQ(std::memcmp(rig.motion.m_byMotionRef.data(), plain.motion.m_byMotionRef.data(), 320 * 240 * 3),
              0);
    // What was shown carried the stamp: its box is not the picture's colour.
    EXPECT_NE(rig.Pixel(rig.video.PreviewWidth - 75, rig.video.PreviewHeight - 10),
              plain.Pixel(plain.video.PreviewWidth - 75, plain.video.PreviewHeight - 10));
  }
}

// The reference takes over each compared picture's buffer; pictures that
// change size in between (smaller, then larger again, then too large) are
// still compared against the last compared picture.
TEST(Pipeline, ReferenceFollowsPicturesOfChangingSize) {
  const auto small = QuadrantJpeg(320, 240, R, G, B, W);
  const auto large = QuadrantJpeg(640, 480, R, G, B, W);
  const auto other = QuadrantJpeg(640, 480, W, B, G, R);
  const auto huge = QuadrantJpeg(800, 600, R, G, B, W);
  Rig rig;
  rig.video.DisplayDateMode = 1;
  rig.motion.MotionDetectMode = 2;
  for (const auto* jpeg : {&small, &large, &large, &huge, &large, &other, &small}) rig.Run(*jpeg);
  // The first picture loads the reference; 640 after 320: motion (the
  // reference, which held the small picture's buffer, has grown back);
  // 640 after the same 640: none; 800 x 600 is never compared; 640 against
  // the last 640: none; the other picture: motion; 320 after it: motion.
  std::vector<uint32_t> messages;
  for (const auto& m : rig.Drain()) messages.push_back(m.first);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), kMsgMotion), 3);
  EXPECT_GE(rig.motion.m_byMotionRef.size(), Motion::kRefSize);
}

TEST(Pipeline, MotionOnlyRecordingShowsOnePictureASecond) {
  // Bit 4 on a still scene: only the first picture and one a second are
  // shown to the recorder; a moving picture is shown and restarts the second.
  Rig rig;
  rig.motion.MotionDetectMode = 4;
  image::Dib still, moved;
  ASSERT_EQ(still.Allocate(320, 240, 24), image::Status::kOk);
  ASSERT_EQ(moved.Allocate(320, 240, 24), image::Status::kOk);
  std::fill_n(still.pixels(), still.size_bytes(), uint8_t(40));
  std::fill_n(moved.pixels(), moved.size_bytes(), uint8_t(200));
  const uint32_t t0 = 0xFFFFFF00u;  // the tick count wraps during the run
  struct Step {
    uint32_t dt;
    const image::Dib* pic;
    bool show;
  } steps[] = {
      {0, &still, true},  // first picture: loads the reference
      {100, &still, false},  {999, &still, false}, {1000, &still, true},  // one a second
      {1500, &still, false}, {1600, &moved, true},                        // motion
      {2599, &moved, false}, {2600, &moved, true},
  };
  for (const Step& st : steps) EXPECT_EQ(MotionStep(rig.parts, *st.pic, t0 + st.dt), st.show) << st.dt;
  EXPECT_TRUE(rig.Drain().empty());  // bit 4 alone posts nothing

  rig.motion.MotionDetectMode = 0;  // off: always shown, reference forgotten
  EXPECT_TRUE(MotionStep(rig.parts, still, t0 + 2700));
  EXPECT_EQ(rig.motion.m_bMotionRefValid, 0);
}

TEST(Pipeline, MotionPictureHasNoStampButCaptureHasIt) {
  Rig rig;
  const std::string motion_file = TempPath("motion.jpg"), cap_file = TempPath("cap.jpg");
  std::remove(motion_file.c_str());
  std::remove(cap_file.c_str());
  rig.motion.MotionDetectMode = 8;
  rig.motion.MotionSensitivity = 40;  // every picture after the first is motion
  rig.video.DisplayDateMode = 1;
  rig.snapshots.EMailFileName.set(motion_file);
  rig.Run(SolidJpeg(320, 240, 0x000000));
  rig.snapshots.m_sCaptureFile.set(cap_file);
  rig.snapshots.m_bCaptureRequest = 1;
  rig.Run(SolidJpeg(320, 240, 0x000000));
  std::vector<uint32_t> got;
  for (auto [m, wp] : rig.Drain()) got.push_back(m);
  EXPECT_EQ(got, (std::vector<uint32_t>{kMsgMotionSaved, kMsgCaptured}));
  EXPECT_EQ(rig.snapshots.m_bCaptureRequest.load(), 0);

  image::Dib motion = testing::LoadJpegFile(motion_file), cap = testing::LoadJpegFile(cap_file);
  ASSERT_EQ(motion.width(), 320);
  ASSERT_EQ(cap.width(), 320);
  auto bright_in_box = [](const image::Dib& d) {
    int n = 0;
    for (int y = 220; y < 240; ++y)
      for (int x = 170; x < 320; ++x) n += d.top_row(y)[x * 3] > 128;
    return n;
  };
  EXPECT_EQ(bright_in_box(motion), 0);
  EXPECT_GT(bright_in_box(cap), 500);  // the white cells of the stamp
  std::remove(motion_file.c_str());
  std::remove(cap_file.c_str());
}

std::vector<uint8_t> TjJpeg(int pf, int samp, int flags) {
  std::vector<uint8_t> px(size_t(64) * 48 * tjPixelSize[pf]);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 131 ^ i >> 5);  // detail, so the data is long
  tjhandle c = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  tjCompress2(c, px.data(), 64, 0, 48, pf, &buf, &size, samp, 90, flags);
  std::vector<uint8_t> out(buf, buf + size);
  tjFree(buf);
  tjDestroy(c);
  return out;
}

TEST(Pipeline, JpegInputsOfEveryKind) {
  auto colour = TjJpeg(TJPF_BGR, TJSAMP_420, 0);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool counted, shown;
  } cases[] = {
      {"grey", TjJpeg(TJPF_GRAY, TJSAMP_GRAY, 0), true, true},
      {"progressive", TjJpeg(TJPF_BGR, TJSAMP_444, TJFLAG_PROGRESSIVE), true, true},
      {"truncated", std::vector<uint8_t>(colour.begin(), colour.begin() + colour.size() * 2 / 3), true, true},
      {"cmyk", TjJpeg(TJPF_CMYK, TJSAMP_444, 0), true, false},
      {"not jpeg", std::vector<uint8_t>(3000, 0x55), false, false},
      {"empty", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Every step on: grey pictures go through rotation, motion and the stamp too.
    rig.video.RotateAngle = 45;
    rig.video.Mirror = 1;
    rig.video.DisplayDateMode = 1;
    rig.motion.MotionDetectMode = 3;
    rig.motion.MotionSensitivity = 40;
    rig.rec.m_bWritingFrame = 1;
    const uint64_t frames = rig.surface->frame();
    rig.Run(c.bytes);
    rig.Run(c.bytes);
    EXPECT_EQ(rig.video.m_nFrameCount.load(), c.counted ? 2 : 0);
    EXPECT_EQ(rig.surface->frame() != frames, c.shown);
    if (c.counted) {
      EXPECT_EQ(rig.rec.m_bWritingFrame.load(), 0);  // clean-up ran
    }
  }
}

TEST(Pipeline, StreamRunAndMessage101RunMayOverlap) {
  // Two threads, each with its own scratch, on the same session parts (the
  // sanitizer builds check that they share nothing unguarded).
  Rig rig;
  rig.motion.MotionDetectMode = 2;
  rig.video.DisplayDateMode = 1;
  rig.video.RotateAngle = 90;
  const auto a = SolidJpeg(320, 240, 0x202020), b = SolidJpeg(320, 240, 0xE0E0E0);
  HandOnPictureForTest(rig, a);
  std::thread other([&] {
    PipelineBuffers own;
    for (int i = 0; i < 20; ++i) RunStoredPicturePipeline(rig.parts, own);
  });
  for (int i = 0; i < 20; ++i) rig.Run(i % 2 ? a : b);
  other.join();
  EXPECT_EQ(rig.video.m_nFrameCount.load(), 40);
}

TEST(Pipeline, StoredPictureRunAndDrawingRoutine) {
  Rig rig(160, 40);
  HandOnPictureForTest(rig, SolidJpeg(32, 32, G));
  RunStoredPicturePipeline(rig.parts, rig.scratch);
  EXPECT_TRUE(Near(rig.Pixel(5, 5), G));

  PaintWindow(rig.window.load(), true, gdi::RGB(0, 0, 255));  // run time: background only
  EXPECT_EQ(rig.Pixel(5, 5), B);
  EXPECT_EQ(rig.Pixel(40, 20), B);
  PaintWindow(rig.window.load(), false, gdi::RGB(0, 0, 255));  // design mode: the name, centred
  int top = 99, bottom = -1, left = 99, right = -1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 160; ++x)
      if (rig.Pixel(x, y) == 0)
        top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x),
        right = std::max(right, x);
  const int text_left = (160 - 15 * gdi::kCellWidth) / 2;  // "Tavik 3 Control"
  EXPECT_EQ(left, text_left + gdi::kGlyphLeft);            // 'T' starts at its glyph's left edge
  EXPECT_EQ(right, text_left + 14 * gdi::kCellWidth + gdi::kGlyphLeft + 3);  // the foot of the final 'l'
  EXPECT_EQ(top, (40 - gdi::kCellHeight) / 2 + gdi::kGlyphTop);
  EXPECT_EQ(bottom, (40 - gdi::kCellHeight) / 2 + gdi::kGlyphTop + gdi::kGlyphHeight - 1);
}

}  // namespace
}  // namespace session
