// Each segment format written picture by picture and read back by ffprobe
// and ffmpeg: the right codec, every picture in the file, and a size change
// refused so that the recorder starts a new file.
#include "serve/record/segment_writer.h"

#include <gtest/gtest.h>

#include "serve/record/mp4_fragments.h"
#include "serve/record/slot_timeline.h"
#include "serve/record/test_pictures.h"

namespace record {
namespace {

using namespace std::chrono_literals;
using testing::CheckFile;
using testing::Pictures;
using testing::TempDir;

struct FormatCase {
  SegmentFormat format;
  const char* codec;
  const char* tag;
};

class WriterTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WriterTest, EveryPictureIsInTheFileAndItDecodes) {
  TempDir tmp;
  const std::string path = tmp / ("seg." + std::string(SegmentExtension(GetParam().format)));
  Pictures pics;
  auto w = MakeSegmentWriter(GetParam().format, path, {});
  constexpr int kPictures = 37;
  for (int i = 0; i < kPictures; ++i) {
    // 10 a second with some jitter.
    auto at = i * 100ms + (i % 3) * 7ms;
    ASSERT_TRUE(w->Write(pics.At(i), at).ok()) << i;
  }
  EXPECT_EQ(w->pictures(), uint64_t(kPictures));
  ASSERT_TRUE(w->Close().ok());
  auto c = CheckFile(path);
  EXPECT_EQ(c.codec, GetParam().codec);
  EXPECT_EQ(c.tag, GetParam().tag);
  EXPECT_EQ(c.width, 320);
  EXPECT_EQ(c.height, 240);
  EXPECT_EQ(c.packets, kPictures);
  EXPECT_TRUE(c.decodes) << c.errors;
  double seconds = std::atof(
      avi::probe::Run("ffprobe -v error -show_entries format=duration -of csv=p=0 " + avi::probe::Quote(path))
          .c_str());
  EXPECT_NEAR(seconds, 3.7, 0.15);
}

TEST_P(WriterTest, SizeChangeAndBadBytesAreRefusedWithoutHarm) {
  TempDir tmp;
  const std::string path = tmp / "seg";
  Pictures small, large(640, 480);
  auto w = MakeSegmentWriter(GetParam().format, path, {});
  ASSERT_TRUE(w->Write(small.At(0), 0ms).ok());
  EXPECT_EQ(w->Write(large.At(1), 100ms).error, WriteError::kSizeChanged);
  auto junk = MakePicture(std::vector<uint8_t>{0xFF, 0xD8, 0x00, 0x01}, {}, {}, 0);
  EXPECT_EQ(w->Write(junk, 150ms).error, WriteError::kBadPicture);
  ASSERT_TRUE(w->Write(small.At(2), 200ms).ok());
  ASSERT_TRUE(w->Close().ok());
  auto c = CheckFile(path);
  EXPECT_EQ(c.packets, 2);
  EXPECT_TRUE(c.decodes) << c.errors;
}

INSTANTIATE_TEST_SUITE_P(Formats, WriterTest,
                         ::testing::Values(FormatCase{SegmentFormat::kAviMjpeg, "mjpeg", "MJPG"},
                                           FormatCase{SegmentFormat::kMp4H264, "h264", "avc1"},
                                           FormatCase{SegmentFormat::kAviMp43, "msmpeg4v3", "MP43"}),
                         [](const auto& info) { return testing::FormatTestName(info.param.format); });

// Pictures take the slot of their time, or the next free one: none is lost
// for arriving too soon after another.
TEST(SlotTimeline, PlacesEveryPicture) {
  SlotTimeline t;
  std::vector<int64_t> slots;
  for (auto at : {0ms, 10ms, 20ms, 100ms, 133ms, 134ms, 500ms, 400ms}) slots.push_back(t.Place(at));
  EXPECT_EQ(slots, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 15, 16}));
}

// Grey and odd-sized pictures still make a browser-playable 4:2:0 stream.
TEST(H264Writer, GreyPicturesOfOddSize) {
  TempDir tmp;
  const std::string path = tmp / "grey.mp4";
  Pictures grey(161, 121, /*grey=*/true);
  auto w = MakeSegmentWriter(SegmentFormat::kMp4H264, path, {});
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(w->Write(grey.At(i), i * 100ms).ok());
  ASSERT_TRUE(w->Close().ok());
  auto c = CheckFile(path);
  EXPECT_EQ(c.width, 160);
  EXPECT_EQ(c.height, 120);
  EXPECT_EQ(c.packets, 12);
  EXPECT_TRUE(c.decodes) << c.errors;
  EXPECT_EQ(avi::probe::Run("ffprobe -v error -select_streams v:0 -show_entries stream=pix_fmt -of csv=p=0 " +
                            avi::probe::Quote(path)),
            "yuvj420p\n");
}

// A key frame every second of picture time, a fragment every 0.4 s: each a
// whole moof + mdat in the file.
TEST(H264Writer, KeyFramesAndFragments) {
  TempDir tmp;
  const std::string path = tmp / "keys.mp4";
  Pictures pics;
  auto w = MakeSegmentWriter(SegmentFormat::kMp4H264, path, {});
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(w->Write(pics.At(i), i * 100ms).ok());
  ASSERT_TRUE(w->Close().ok());
  avi::probe::Probe p = avi::probe::ProbeFile(path);
  std::vector<size_t> keys;
  for (size_t i = 0; i < p.key.size(); ++i)
    if (p.key[i]) keys.push_back(i);
  EXPECT_EQ(keys, (std::vector<size_t>{0, 10, 20, 30, 40}));
  Mp4Extent e;
  ASSERT_TRUE(ScanMp4Fragments(path, &e));
  EXPECT_TRUE(e.has_moov);
  EXPECT_GE(e.fragments, 12u);
  EXPECT_LE(e.fragments, 13u);
}

}  // namespace
}  // namespace record
