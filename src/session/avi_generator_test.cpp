#include "session/avi_generator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/avi/probe_testing.h"
#include "platform/sys/debug.h"

namespace {

namespace fs = std::filesystem;
using session::CAVIGenerator;

struct TempDir {
  fs::path dir;
  TempDir() {
    char tmpl[] = "/tmp/tavik_gen_XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(dir); }
  std::string operator/(const char* name) const { return (dir / name).string(); }
};

BITMAPINFOHEADER Bgr(int w, int h) {
  BITMAPINFOHEADER b;
  b.biWidth = w;
  b.biHeight = h;
  b.biBitCount = 24;
  b.biSizeImage = DibStride(w, 24) * uint32_t(h);
  return b;
}

TEST(CAVIGenerator, ConstructedState) {
  CAVIGenerator g;
  EXPECT_EQ(g.m_nSlot, 0);
  EXPECT_EQ(g.m_nLastSlot, 0);
  EXPECT_EQ(g.m_liFreq, 0);
  EXPECT_EQ(g.m_liStart, 0);
  EXPECT_STREQ(g.m_szPath, "Untitled.avi");
  EXPECT_EQ(g.m_nFps, 30);
  const uint8_t zero[sizeof(BITMAPINFOHEADER)] = {};
  EXPECT_EQ(std::memcmp(&g.m_bmiFormat, zero, sizeof zero), 0);
  EXPECT_EQ(g.m_pFile, nullptr);
  EXPECT_EQ(g.m_pRawStream, nullptr);
  EXPECT_EQ(g.m_pCodecStream, nullptr);
  uint8_t expect[120] = {};
  const std::pair<int, uint8_t> set[] = {
      {0, 0x03},   {2, 0x4D},   {3, 0x53},   {4, 0x0D},   {5, 0xF0},   {6, 0xAD},   {7, 0xBA},
      {14, 0x49},  {15, 0x40},  {16, 0x4B},  {20, 0xAD},  {24, 0xBA},  {25, 0x1B},  {100, 0x01},
      {101, 0x0D}, {104, 0xF0}, {105, 0xAD}, {106, 0x0D}, {107, 0xF0}, {108, 0xAD}, {109, 0xBA}};
  for (auto [i, v] : set) expect[i] = v;
  EXPECT_EQ(std::vector<uint8_t>(g.m_byCodecParams, g.m_byCodecParams + 120),
            std::vector<uint8_t>(expect, expect + 120));
}

TEST(CAVIGenerator, SettersCopyAndCut) {
  CAVIGenerator g;
  g.SetPath(std::string(300, 'a'));
  EXPECT_EQ(std::strlen(g.m_szPath), 259u);
  g.SetPath("rec.avi");
  EXPECT_STREQ(g.m_szPath, "rec.avi");
  g.SetFps(15);
  EXPECT_EQ(g.m_nFps, 15);
  BITMAPINFOHEADER b = Bgr(64, 48);
  g.SetFormat(b);
  EXPECT_EQ(std::memcmp(&g.m_bmiFormat, &b, sizeof b), 0);
}

// The data rate picks the parameter block; byte 14 of the 120-byte block
// is rewritten, any other rate hands over the 4-byte block holding 75.
TEST(CAVIGenerator, DataRateChoosesTheParameterBlock) {
  struct Case {
    int32_t rate;
    uint32_t size;
    int byte14_or_quality;
  } cases[] = {{50, 120, 0x49},   {100, 120, 0x59}, {200, 120, 0x69}, {400, 120, 0x79}, {800, 120, 0x89},
               {1600, 120, 0x99}, {150, 4, 75},     {0, 4, 75},       {-50, 4, 75}};
  TempDir tmp;
  BITMAPINFOHEADER b = Bgr(64, 48);
  std::vector<uint8_t> px(b.biSizeImage, 0x55);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    CAVIGenerator g;
    g.SetPath(tmp / "r.avi");
    g.SetFormat(b);
    ASSERT_EQ(g.OpenEngine(c.rate), 1);
    ASSERT_EQ(g.CodecParamsSizeUsed(), c.size);
    const auto* p = static_cast<const uint8_t*>(g.CodecParamsUsed());
    if (c.size == 120) {
      EXPECT_EQ(p, g.m_byCodecParams);
      EXPECT_EQ(p[14], c.byte14_or_quality);
      EXPECT_EQ(p[15], 0x40);  // the rest of the block is untouched
    } else {
      int32_t q;
      std::memcpy(&q, p, 4);
      EXPECT_EQ(q, c.byte14_or_quality);
    }
    int32_t bytes = 0;
    EXPECT_EQ(g.WriteFrame(px.data(), &bytes, 1), 1);
    EXPECT_GT(bytes, 0);
    EXPECT_EQ(g.ReleaseEngine(), 1);
    EXPECT_EQ(avi::probe::ProbeFile(tmp / "r.avi").nb_read_frames, 1);
  }
}

TEST(CAVIGenerator, ReleaseEngineClosesAndSaysSo) {
  TempDir tmp;
  std::vector<std::string> lines;
  sys::DebugSink old = sys::SetDebugSink([&](std::string_view l) { lines.emplace_back(l); });
  CAVIGenerator g;
  g.SetPath(tmp / "x.avi");
  g.SetFormat(Bgr(32, 32));
  ASSERT_EQ(g.OpenEngine(0), 1);
  g.m_nSlot = g.m_nLastSlot = 7;
  EXPECT_EQ(g.ReleaseEngine(), 1);
  EXPECT_EQ(g.m_pFile, nullptr);
  EXPECT_EQ(g.m_pRawStream, nullptr);
  EXPECT_EQ(g.m_pCodecStream, nullptr);
  EXPECT_EQ(g.m_nSlot, 0);
  EXPECT_EQ(g.m_nLastSlot, 0);
  // Nothing open: still the two lines, and 1.
  EXPECT_EQ(g.ReleaseEngine(), 1);
  sys::SetDebugSink(old);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"CAVIGenerator::ReleaseEngine", "CAVIGenerator::AVIFileExit over",
                                      "CAVIGenerator::ReleaseEngine", "CAVIGenerator::AVIFileExit over"}));
  // Without a compressed stream nothing is written.
  std::vector<uint8_t> px(Bgr(32, 32).biSizeImage);
  int32_t bytes = 0;
  EXPECT_EQ(g.WriteFrame(px.data(), &bytes, 1), 0);
}

TEST(CAVIGenerator, FailedOpenLeavesItsPartsForRelease) {
  TempDir tmp;
  CAVIGenerator g;
  g.SetPath(tmp / "no_dir/x.avi");
  g.SetFormat(Bgr(32, 32));
  EXPECT_EQ(g.OpenEngine(200), 0);
  EXPECT_FALSE(g.IsOpen());
  // A format the compressor refuses fails after the file was made.
  g.SetPath(tmp / "bad.avi");
  BITMAPINFOHEADER b = Bgr(32, 32);
  b.biBitCount = 16;
  g.SetFormat(b);
  EXPECT_EQ(g.OpenEngine(200), 0);
  EXPECT_TRUE(g.IsOpen());
  g.ReleaseEngine();
  EXPECT_FALSE(g.IsOpen());
}

// A generator destroyed with its file open finishes the file.
TEST(CAVIGenerator, DestructionFinishesTheFile) {
  TempDir tmp;
  BITMAPINFOHEADER b = Bgr(64, 48);
  std::vector<uint8_t> px(b.biSizeImage, 0x22);
  {
    CAVIGenerator g;
    g.SetPath(tmp / "d.avi");
    g.SetFormat(b);
    ASSERT_EQ(g.OpenEngine(400), 1);
    int32_t bytes;
    ASSERT_EQ(g.WriteFrame(px.data(), &bytes, 1), 1);
    ASSERT_EQ(g.WriteFrame(px.data(), &bytes, 4), 1);
  }
  avi::probe::Probe p = avi::probe::ProbeFile(tmp / "d.avi");
  EXPECT_EQ(p.nb_frames, 5);  // index written: slots 0..4
  EXPECT_EQ(p.pts, (std::vector<long>{1, 4}));
}

}  // namespace
