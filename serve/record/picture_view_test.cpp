// The formats that decode record the camera's view: the picture turned and
// mirrored as the camera is set, and the date stamp of each picture's own
// arrival; "avi-mjpeg" keeps the camera's bytes. Read back by ffmpeg.
#include "serve/record/picture_view.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>

#include "platform/image/jpeg.h"
#include "serve/record/segment_writer.h"
#include "serve/record/test_pictures.h"
#include "session/date_stamp.h"

namespace record {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

constexpr int kWidth = 320, kHeight = 240;

// Black, with a white block in the top-left corner: where the corner went
// shows the turn. A colour or a grey camera's picture.
image::Dib CornerPicture(uint16_t bits = 24) {
  image::Dib d;
  EXPECT_EQ(d.Allocate(kWidth, kHeight, bits), image::Status::kOk);
  std::fill(d.pixels(), d.pixels() + d.size_bytes(), 0);
  for (int y = 0; y < 48; ++y) std::fill(d.top_row(y), d.top_row(y) + 48 * d.bytes_per_pixel(), 255);
  return d;
}

PicturePtr AsPicture(const image::Dib& d, WallTime wall, std::chrono::nanoseconds at = {}) {
  std::vector<uint8_t> jpeg;
  EXPECT_EQ(image::EncodeJpeg(d, 95, &jpeg), image::Status::kOk);
  return MakePicture(jpeg, SteadyTime{} + at, wall, 0);
}

// The first picture of a file as ffmpeg decodes it: RGB rows, top first.
struct Frame {
  int width = 0, height = 0;
  std::string rgb;
  int Grey(int x, int y) const {
    const size_t at = (size_t(y) * width + x) * 3;
    return (uint8_t(rgb[at]) + uint8_t(rgb[at + 1]) + uint8_t(rgb[at + 2])) / 3;
  }
};

Frame FirstFrame(const std::string& path) {
  Frame f;
  const std::string size = avi::probe::Run(
      "ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 " +
      avi::probe::Quote(path));
  std::sscanf(size.c_str(), "%dx%d", &f.width, &f.height);
  f.rgb = avi::probe::Run("ffmpeg -nostdin -v error -i " + avi::probe::Quote(path) +
                          " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  EXPECT_EQ(f.rgb.size(), size_t(f.width) * f.height * 3) << path;
  return f;
}

std::string Record(SegmentFormat format, ViewOptions view, const std::vector<PicturePtr>& pictures,
                   const TempDir& tmp, const std::string& name) {
  WriterOptions o;
  o.view = view;
  o.h264_crf = 12;  // the stamp's digits kept sharp enough to tell one time from another
  const std::string path = tmp / (name + "." + std::string(SegmentExtension(format)));
  auto w = MakeSegmentWriter(format, path, o);
  for (size_t i = 0; i < pictures.size(); ++i) EXPECT_TRUE(w->Write(pictures[i], i * 100ms).ok());
  EXPECT_TRUE(w->Close().ok());
  return path;
}

enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight };

class RecordedView : public ::testing::TestWithParam<SegmentFormat> {};

// A picture turned counter-clockwise as the viewer turns it: 90 takes the
// top edge to the left side, 270 to the right; a quarter turn records the
// picture on its side (ffprobe's size); the mirror comes after the turn.
TEST_P(RecordedView, TurnAndMirrorMoveTheCorner) {
  struct Case {
    int rotate;
    bool mirror;
    Corner white;
    int width, height;
  } cases[] = {
      {0, false, kTopLeft, kWidth, kHeight},     {180, false, kBottomRight, kWidth, kHeight},
      {90, false, kBottomLeft, kHeight, kWidth}, {270, false, kTopRight, kHeight, kWidth},
      {0, true, kTopRight, kWidth, kHeight},     {90, true, kBottomRight, kHeight, kWidth},
  };
  TempDir tmp;
  for (uint16_t bits : {24, 8}) {
    const std::vector<PicturePtr> pictures(3, AsPicture(CornerPicture(bits), WallTime{}));
    for (const Case& c : cases) {
      const std::string name = std::to_string(bits) + "r" + std::to_string(c.rotate) + (c.mirror ? "m" : "");
      const Frame f = FirstFrame(Record(GetParam(), {c.rotate, c.mirror, 0}, pictures, tmp, name));
      ASSERT_EQ(f.width, c.width) << name;
      ASSERT_EQ(f.height, c.height) << name;
      const int left = 16, right = f.width - 17, top = 16, bottom = f.height - 17;
      const int at[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
      for (int corner = 0; corner < 4; ++corner) {
        const int level = f.Grey(at[corner][0], at[corner][1]);
        if (corner == c.white)
          EXPECT_GT(level, 245) << name << ": corner " << corner;
        else
          EXPECT_LT(level, 8) << name << ": corner " << corner << " (the camera's full range kept)";
      }
    }
  }
}

sys::LocalTime Local(WallTime wall) {
  const time_t t = std::chrono::system_clock::to_time_t(wall);
  tm l{};
  localtime_r(&t, &l);
  return {l.tm_year + 1900, l.tm_mon + 1, l.tm_mday, l.tm_hour, l.tm_min, l.tm_sec, 0, l.tm_wday};
}

// How far the decoded stamp area is from the picture stamped with `time`.
double StampDistance(const Frame& f, const image::Dib& source, const sys::LocalTime& time) {
  image::Dib stamped = source;
  gdi::Surface scratch;
  EXPECT_EQ(session::DrawDateStamp(stamped, 1, time, scratch), session::StampOutcome::kDrawn);
  double sum = 0;
  int n = 0;
  for (int y = kHeight - 20; y < kHeight; ++y)
    for (int x = kWidth - 150; x < kWidth; ++x, ++n) {
      const uint8_t* p = stamped.top_row(y) + x * 3;
      sum += std::abs(f.Grey(x, y) - (p[0] + p[1] + p[2]) / 3);
    }
  return sum / n;
}

// The stamp carries the time each picture arrived (a picture held before a
// motion keeps its own), not the time it was written.
TEST_P(RecordedView, StampShowsThePicturesArrival) {
  TempDir tmp;
  const image::Dib source = CornerPicture();
  // Another day, hour, minute and second than the writing's: most digits differ.
  const WallTime arrived = std::chrono::system_clock::now() - 24h * 1111 - 3h - 25min - 7s;
  const Frame f = FirstFrame(Record(GetParam(), {0, false, 1}, {AsPicture(source, arrived)}, tmp, "stamp"));
  ASSERT_EQ(f.width, kWidth);
  const double right = StampDistance(f, source, Local(arrived));
  const double written = StampDistance(f, source, Local(std::chrono::system_clock::now()));
  EXPECT_LT(right, 0.6 * written);
  // Unstamped, the corner is the picture's own black.
  const Frame plain = FirstFrame(Record(GetParam(), {}, {AsPicture(source, arrived)}, tmp, "plain"));
  EXPECT_LT(right, 0.3 * StampDistance(plain, source, Local(arrived)));
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordedView,
                         ::testing::Values(SegmentFormat::kMp4H264, SegmentFormat::kAviMp43),
                         [](const auto& info) { return testing::FormatTestName(info.param); });

// "avi-mjpeg" records the camera's bytes as they came, whatever the view.
TEST(RecordedView, MjpegKeepsTheCamerasBytes) {
  TempDir tmp;
  const PicturePtr p = AsPicture(CornerPicture(), WallTime{});
  const std::string path = Record(SegmentFormat::kAviMjpeg, {180, true, 1}, {p}, tmp, "bytes");
  const std::string packet = avi::probe::Run("ffmpeg -nostdin -v error -i " + avi::probe::Quote(path) +
                                             " -frames:v 1 -c copy -f mjpeg -");
  EXPECT_EQ(packet, std::string(p->jpeg.begin(), p->jpeg.end()));
}

}  // namespace
}  // namespace record
