// Each segment format written picture by picture and read back by ffprobe
// and ffmpeg: the right codec, every picture in the file, and a size change
// refused so that the recorder starts a new file.
#include "serve/record/segment_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "serve/record/mp4_fragments.h"
#include "serve/record/picture_arena.h"
#include "serve/record/segment_info.h"
#include "serve/record/slot_timeline.h"
#include "serve/record/test_pictures.h"

namespace record {
namespace {

using namespace std::chrono_literals;
using testing::CheckFile;
using testing::Pictures;
using testing::ProbedSeconds;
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
  EXPECT_NEAR(ProbedSeconds(path), 3.7, 0.15);
}

// A camera far faster than the time line (an unpaced TCP-mode camera sends
// thousands a second): the first picture of each slot is kept and the file
// lasts as long as the camera was recorded, not a slot a picture.
TEST_P(WriterTest, FastCameraFileLastsAsLongAsItsPictures) {
  TempDir tmp;
  const std::string path = tmp / ("fast." + std::string(SegmentExtension(GetParam().format)));
  Pictures pics;
  auto w = MakeSegmentWriter(GetParam().format, path, {});
  int kept = 0, left_out = 0;
  for (int i = 0; i < 1200; ++i) {  // 1200 a second for one second
    WriteStatus s = w->Write(pics.At(i), i * 833us);
    if (s.ok()) {
      ++kept;
    } else {
      ASSERT_EQ(s.error, WriteError::kTooSoon) << s.text;
      ++left_out;
    }
  }
  ASSERT_TRUE(w->Close().ok());
  EXPECT_EQ(kept, 31);  // slots 0 .. 29, and the one borrowed after the last
  EXPECT_EQ(left_out, 1200 - kept);
  EXPECT_EQ(w->pictures(), uint64_t(kept));
  auto c = CheckFile(path);
  EXPECT_EQ(c.packets, kept);
  EXPECT_TRUE(c.decodes) << c.errors;
  EXPECT_NEAR(ProbedSeconds(path), 1.0, 1.0 / 30 + 0.001);
  EXPECT_NEAR(std::chrono::duration<double>(w->duration()).count(), ProbedSeconds(path), 0.001);
}

// Bursts (pictures that waited in the network and came at once) with gaps
// between them, across fragment and key-frame boundaries: the time stamps
// stay strictly on the time line, so ffmpeg reads the file without a word,
// and the writer's length is ffprobe's.
TEST_P(WriterTest, BurstsAndGapsKeepStrictTimeStamps) {
  TempDir tmp;
  const std::string path = tmp / ("bursts." + std::string(SegmentExtension(GetParam().format)));
  Pictures pics;
  auto w = MakeSegmentWriter(GetParam().format, path, {});
  int n = 0, kept = 0;
  for (int burst = 0; burst < 9; ++burst)
    for (int i = 0; i < 5; ++i, ++n) kept += w->Write(pics.At(n), burst * 370ms + i * 400us).ok();
  ASSERT_TRUE(w->Close().ok());
  EXPECT_EQ(kept, 9 * 2);  // of each burst its own slot and the next
  int rc = -1;
  EXPECT_EQ(
      avi::probe::Run("ffmpeg -nostdin -v error -i " + avi::probe::Quote(path) + " -f null -", &rc, true),
      "");
  EXPECT_EQ(rc, 0);
  // The time stamps of the packets with a picture (an AVI's empty chunks hold the slots between).
  std::vector<int64_t> shown;
  std::istringstream packets(
      avi::probe::Run("ffprobe -v error -select_streams v:0 -of csv=p=0 -show_entries packet=pts,size " +
                      avi::probe::Quote(path)));
  long pts = 0, size = 0;
  char comma = 0;
  while (packets >> pts >> comma >> size)
    if (size > 0) shown.push_back(pts);
  EXPECT_EQ(shown.size(), size_t(kept));
  EXPECT_TRUE(std::adjacent_find(shown.begin(), shown.end(), std::greater_equal<>()) == shown.end());
  EXPECT_NEAR(std::chrono::duration<double>(w->duration()).count(), ProbedSeconds(path), 0.001);
  EXPECT_NEAR(ProbedSeconds(path), (8 * 11 + 1 + 1) / 30.0, 0.001);  // the last burst's two slots end it
  // What the storage reads back from the closed file at its next start.
  EXPECT_NEAR(ReadSegmentSeconds(path).value_or(-1), ProbedSeconds(path), 0.001);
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

// Pictures take the slot of their time, or the next one; a picture that
// finds both taken is left out (-1), so the line never runs more than one
// slot ahead of the clock. A slot found but not taken (the picture did not
// make it into the file) stays free.
TEST(SlotTimeline, AtMostOneSlotAhead) {
  struct Case {
    const char* name;
    std::vector<std::chrono::milliseconds> at;
    std::vector<int64_t> slots;
  } cases[] = {
      {"paced", {0ms, 100ms, 200ms}, {0, 3, 6}},
      {"late one borrows the next", {0ms, 10ms, 40ms, 70ms}, {0, 1, 2, 3}},
      {"third in a slot", {0ms, 10ms, 20ms, 100ms, 133ms, 134ms, 500ms}, {0, 1, -1, 3, 4, 5, 15}},
      {"early offset", {500ms, 400ms}, {15, -1}},
  };
  for (const Case& c : cases) {
    SlotTimeline t;
    std::vector<int64_t> slots;
    for (auto at : c.at) {
      auto slot = t.Slot(at);
      if (slot) t.Take(*slot);
      slots.push_back(slot.value_or(-1));
    }
    EXPECT_EQ(slots, c.slots) << c.name;
  }
  SlotTimeline t;
  EXPECT_EQ(t.Slot(0ms), 0);
  EXPECT_EQ(t.Slot(5ms), 0);  // not taken: still free
  t.Take(0);
  EXPECT_EQ(t.duration(), SlotTimeline::kSlot);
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

// Pictures from an arena go into the file from where they lie, with their
// chunk headers and the empty slots before them in their front. The file
// must hold the same packets at the same times as one made of copied
// pictures: through regular pictures (an empty slot every few), gaps of up
// to the four empties a front holds and longer ones, and more pictures than
// a page holds.
TEST(MjpegWriter, PicturesWrittenWhereTheyLieMakeTheSameFileAsCopiedOnes) {
  TempDir tmp;
  Pictures pics;
  std::vector<std::chrono::nanoseconds> at;
  std::chrono::nanoseconds t{0};
  for (int i = 0; i < 320; ++i) {
    at.push_back(t);
    t += i == 40 ? 5 * 33ms : i == 80 ? 200ms : i == 81 ? 134ms : 40ms;
  }
  auto write = [&](const std::string& path, bool arena_pictures) {
    PictureArena arena;
    auto w = MakeSegmentWriter(SegmentFormat::kAviMjpeg, path, {});
    for (size_t i = 0; i < at.size(); ++i) {
      PicturePtr p = pics.At(i);
      if (arena_pictures) {
        p = arena.Copy(p->jpeg, p->arrived, p->wall, p->sequence);
        EXPECT_NE(p->front, nullptr);
      }
      ASSERT_TRUE(w->Write(p, at[i]).ok()) << i;
    }
    ASSERT_TRUE(w->Close().ok());
  };
  const std::string copied = tmp / "copied.avi", placed = tmp / "placed.avi";
  write(copied, false);
  write(placed, true);
  auto packets = [](const std::string& path) {
    return avi::probe::Run("ffmpeg -v error -i " + avi::probe::Quote(path) +
                           " -map 0:v -c copy -f framemd5 -");
  };
  const std::string want = packets(copied);
  ASSERT_NE(want.find("0,"), std::string::npos) << want;
  EXPECT_EQ(packets(placed), want);
  auto c = CheckFile(placed);
  EXPECT_EQ(c.packets, long(at.size()));
  EXPECT_TRUE(c.decodes) << c.errors;
}

}  // namespace
}  // namespace record
