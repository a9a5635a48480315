// Recording through the real picture pipeline: JPEG pictures in, an AVI file
// out, seen the right way up after decoding, rotation and mirroring, for
// colour and greyscale cameras.
#include <memory>

#include "control/gif89a3.h"
#include "platform/image/dib.h"
#include "platform/image/jpeg.h"
#include "platform/sys/fake_clock.h"
#include "recording_fixture.h"
#include "session/pipeline.h"

namespace rectest {
namespace {

// A JPEG whose upper half is `top` and lower half `bottom` (0x00RRGGBB; for
// greyscale the blue byte is the level).
std::vector<uint8_t> TwoBandJpeg(int w, int h, uint16_t bits, uint32_t top, uint32_t bottom) {
  image::Dib dib;
  EXPECT_EQ(dib.Allocate(w, h, bits), image::Status::kOk);
  for (int y = 0; y < h; ++y) {
    uint32_t c = y < h / 2 ? top : bottom;
    uint8_t* line = dib.top_row(y);
    for (int x = 0; x < w; ++x) {
      if (bits == 24) {
        line[3 * x] = uint8_t(c), line[3 * x + 1] = uint8_t(c >> 8), line[3 * x + 2] = uint8_t(c >> 16);
      } else {
        line[x] = uint8_t(c);
      }
    }
  }
  std::vector<uint8_t> jpeg;
  EXPECT_EQ(image::EncodeJpeg(dib, 95, &jpeg), image::Status::kOk);
  return jpeg;
}

// RGB of the decoded first frame at (x, y) from the top-left.
std::array<int, 3> PixelOfFirstFrame(const std::string& path, int w, int h, int x, int y) {
  std::string raw = avi::probe::Run("ffmpeg -nostdin -v error -i " + avi::probe::Quote(path) +
                                    " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  if (raw.size() != size_t(w) * h * 3) return {-1, -1, -1};
  const auto* p = reinterpret_cast<const uint8_t*>(raw.data()) + (size_t(y) * w + x) * 3;
  return {p[0], p[1], p[2]};
}

bool Near(const std::array<int, 3>& rgb, uint32_t c) {
  const int want[3] = {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
  for (int i = 0; i < 3; ++i)
    if (std::abs(rgb[i] - want[i]) > 28) return false;
  return true;
}

TEST(RecordingPipeline, PicturesReachTheFileAsShown) {
  struct Case {
    const char* name;
    uint16_t bits;
    int32_t rotate;
    uint32_t top, bottom;            // the camera's picture
    int file_w, file_h;              // the recorded size
    uint32_t file_top, file_bottom;  // what the file shows
  } cases[] = {
      {"colour", 24, 0, 0xFF0000, 0x0000FF, 320, 240, 0xFF0000, 0x0000FF},
      {"colour_upside_down", 24, 180, 0xFF0000, 0x0000FF, 320, 240, 0x0000FF, 0xFF0000},
      {"colour_turned", 24, 90, 0x00FF00, 0x00FF00, 240, 320, 0x00FF00, 0x00FF00},
      {"grey", 8, 0, 0xC8, 0x28, 320, 240, 0xC8C8C8, 0x282828},
  };
  TempDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ctl = std::make_unique<CGif89a3>();
    int64_t now = 1000;
    ctl->rec.env.QueryPerformanceFrequency = [](int64_t* f) {
      *f = 1000;
      return true;
    };
    ctl->rec.env.QueryPerformanceCounter = [&now](int64_t* t) {
      *t = now;
      return true;
    };
    ctl->rec.env.FreeBytes = [](const std::string&) { return std::optional<uint64_t>(uint64_t(1) << 40); };
    const std::string path = tmp / (std::string(c.name) + ".avi");
    ctl->rec.AVIFileName.set(path);
    ctl->video.RotateAngle = c.rotate;
    ctl->video.Status = 1;
    session::PipelineParts parts{ctl->video, ctl->pictures,      ctl->motion, ctl->snapshots,
                                 ctl->rec,   ctl->cred.AuthType, ctl->m_hWnd};
    session::PipelineBuffers scratch;
    std::vector<uint8_t> jpeg = TwoBandJpeg(320, 240, c.bits, c.top, c.bottom);
    ASSERT_EQ(ctl->StartRecording(), S_OK);
    for (int i = 0; i < 5; ++i) {  // ten a second
      now = 1000 + i * 100;
      session::RunPicturePipeline(parts, jpeg.data(), jpeg.size(), scratch);
      EXPECT_EQ(ctl->video.Status.load(), 2);
    }
    ASSERT_EQ(ctl->StopRecording(), S_OK);
    session::RunPicturePipeline(parts, jpeg.data(), jpeg.size(), scratch);
    EXPECT_EQ(ctl->rec.RecordingInit.load(), 0);
    EXPECT_EQ(ctl->rec.m_bWritingFrame.load(), 0);

    avi::probe::Probe p = avi::probe::ProbeFile(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.codec_name, "msmpeg4v3");
    EXPECT_EQ(p.codec_tag_string, "MP43");
    EXPECT_EQ(p.time_base, "1/30");
    EXPECT_EQ(p.width, c.file_w);
    EXPECT_EQ(p.height, c.file_h);
    EXPECT_EQ(p.pts, (std::vector<long>{1, 3, 6, 9, 12}));
    EXPECT_EQ(p.nb_frames, 13);
    EXPECT_NEAR(p.duration, 0.4, 1 / 30.0 + 1e-6);
    int rc = -1;
    EXPECT_EQ(avi::probe::DecodeErrors(path, &rc), "");
    EXPECT_EQ(rc, 0);
    auto top = PixelOfFirstFrame(path, c.file_w, c.file_h, c.file_w / 2, c.file_h / 4);
    auto bottom = PixelOfFirstFrame(path, c.file_w, c.file_h, c.file_w / 2, c.file_h * 3 / 4);
    EXPECT_TRUE(Near(top, c.file_top)) << top[0] << "," << top[1] << "," << top[2];
    EXPECT_TRUE(Near(bottom, c.file_bottom)) << bottom[0] << "," << bottom[1] << "," << bottom[2];
  }
}

// The time line runs on the session's clock: pictures handed to the pipeline
// at fake times land in the slots those times give (30 a second), whatever
// the machine does meanwhile.
TEST(RecordingPipeline, TimeLineFollowsTheSessionsClock) {
  TempDir tmp;
  sys::FakeClock clock;
  auto ctl = std::make_unique<CGif89a3>();
  ctl->UseClock(clock);
  ctl->rec.env.FreeBytes = [](const std::string&) { return std::optional<uint64_t>(uint64_t(1) << 40); };
  const std::string path = tmp / "clock.avi";
  ctl->rec.AVIFileName.set(path);
  ctl->video.Status = 1;
  session::PipelineParts parts{ctl->video, ctl->pictures,      ctl->motion, ctl->snapshots,
                               ctl->rec,   ctl->cred.AuthType, ctl->m_hWnd, ctl->conn.clock};
  session::PipelineBuffers scratch;
  std::vector<uint8_t> jpeg = TwoBandJpeg(320, 240, 24, 0xFF0000, 0x0000FF);
  ASSERT_EQ(ctl->StartRecording(), S_OK);
  int64_t now_ms = 0;
  for (int64_t at_ms : {0, 34, 100, 1000}) {  // slots 1 (the first), 2, 3 and 30
    clock.AdvanceMs(at_ms - now_ms);
    now_ms = at_ms;
    session::RunPicturePipeline(parts, jpeg.data(), jpeg.size(), scratch);
  }
  ASSERT_EQ(ctl->StopRecording(), S_OK);
  session::RunPicturePipeline(parts, jpeg.data(), jpeg.size(), scratch);
  avi::probe::Probe p = avi::probe::ProbeFile(path);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.pts, (std::vector<long>{1, 2, 3, 30}));
}

}  // namespace
}  // namespace rectest
