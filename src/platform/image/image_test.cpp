// Imaging layer: Dib allocation, JPEG information/decode/encode on good and
// bad inputs, rotation direction and sizes, mirror and resize.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstring>
#include <vector>

#include "platform/image/damaged_jpeg_testing.h"
#include "platform/image/dib.h"
#include "platform/image/jpeg.h"
#include "platform/image/transform.h"
#include "platform/image/ycc420.h"

namespace image {
namespace {

// The BGR value of a 24-bit pixel given top-down.
uint32_t At(const Dib& d, int x, int y) {
  const uint8_t* p = d.top_row(y) + x * 3;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}
void Set(Dib& d, int x, int y, uint32_t v) {
  uint8_t* p = d.top_row(y) + x * 3;
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
  p[2] = (v >> 16) & 0xFF;
}

// 3 x 2, top-down:  A B C
//                   D E F
Dib Small() {
  Dib d;
  EXPECT_EQ(d.Allocate(3, 2, 24), Status::kOk);
  const uint32_t v[2][3] = {{0xA, 0xB, 0xC}, {0xD, 0xE, 0xF}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) Set(d, x, y, v[y][x]);
  return d;
}

std::vector<std::vector<uint32_t>> Grid(const Dib& d) {
  std::vector<std::vector<uint32_t>> g(d.height(), std::vector<uint32_t>(d.width()));
  for (int y = 0; y < d.height(); ++y)
    for (int x = 0; x < d.width(); ++x) g[y][x] = At(d, x, y);
  return g;
}
using G = std::vector<std::vector<uint32_t>>;

TEST(Dib, AllocateLayout) {
  Dib d;
  EXPECT_EQ(d.Allocate(0, 10, 24), Status::kBadSize);
  EXPECT_EQ(d.Allocate(10, 0, 24), Status::kBadSize);
  EXPECT_EQ(d.Allocate(10, 10, 16), Status::kBadSize);
  EXPECT_EQ(d.Allocate(65535, 65535, 24), Status::kBadSize);  // beyond kMaxBytes
  ASSERT_EQ(d.Allocate(3, 2, 24), Status::kOk);
  EXPECT_EQ(d.stride(), 12u);  // 9 bytes padded to 12
  EXPECT_EQ(d.header().biSizeImage, 24u);
  EXPECT_EQ(d.palette(), nullptr);
  ASSERT_EQ(d.Allocate(5, 3, 8), Status::kOk);
  EXPECT_EQ(d.stride(), 8u);
  EXPECT_EQ(d.header().biClrUsed, 256u);
  ASSERT_NE(d.palette(), nullptr);
  EXPECT_EQ(d.palette()[200].rgbRed, 200);
  EXPECT_EQ(d.palette()[200].rgbBlue, 200);
  // Bottom-up: the top row is the last stored one.
  EXPECT_EQ(d.top_row(0), d.pixels() + 2 * 8);
}

TEST(Transform, RotateQuarterAndHalfTurns) {
  Dib s = Small(), t;
  struct Case {
    int angle;
    G want;
  } cases[] = {
      // counter-clockwise: the top edge A B C goes to the left side, read upwards
      {90, {{0xC, 0xF}, {0xB, 0xE}, {0xA, 0xD}}},
      {270, {{0xD, 0xA}, {0xE, 0xB}, {0xF, 0xC}}},
      {180, {{0xF, 0xE, 0xD}, {0xC, 0xB, 0xA}}},
      {-90, {{0xD, 0xA}, {0xE, 0xB}, {0xF, 0xC}}},  // same as 270 when the target is h x w
  };
  for (const Case& c : cases) {
    int32_t tw, th;
    RotationTargetSize(c.angle == -90 ? 90 : c.angle, 3, 2, &tw, &th);
    ASSERT_EQ(t.Allocate(tw, th, 24), Status::kOk);
    ASSERT_EQ(Rotate(c.angle, s, t), Status::kOk);
    EXPECT_EQ(Grid(t), c.want) << "angle " << c.angle;
  }
}

TEST(Transform, RotateOtherAnglesIntoSquareTarget) {
  int32_t tw, th;
  RotationTargetSize(45, 640, 480, &tw, &th);
  EXPECT_EQ(tw, 640);
  EXPECT_EQ(th, 640);
  RotationTargetSize(90, 640, 480, &tw, &th);
  EXPECT_EQ(tw, 480);
  EXPECT_EQ(th, 640);

  // A 64 x 32 picture: left half red, right half blue. Turned 45 degrees
  // counter-clockwise into 64 x 64 about the centre: the centre stays, the
  // corners are the fill colour, the red half moves down-left.
  Dib s, t;
  ASSERT_EQ(s.Allocate(64, 32, 24), Status::kOk);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) Set(s, x, y, x < 32 ? 0xFF0000 : 0x0000FF);
  ASSERT_EQ(t.Allocate(64, 64, 24), Status::kOk);
  ASSERT_EQ(Rotate(45, s, t), Status::kOk);
  EXPECT_EQ(At(t, 0, 0), 0u);
  EXPECT_EQ(At(t, 63, 0), 0u);
  EXPECT_EQ(At(t, 0, 63), 0u);
  EXPECT_EQ(At(t, 63, 63), 0u);
  EXPECT_EQ(At(t, 24, 40), 0xFF0000u);  // below-left of the centre: red
  EXPECT_EQ(At(t, 40, 24), 0x0000FFu);  // above-right: blue
  // 360 is no turn, placed at the top of the square (centred vertically).
  ASSERT_EQ(Rotate(360, s, t), Status::kOk);
  EXPECT_EQ(At(t, 10, 20), 0xFF0000u);
  EXPECT_EQ(At(t, 10, 10), 0u);

  Dib grey;
  ASSERT_EQ(grey.Allocate(64, 64, 8), Status::kOk);
  EXPECT_EQ(Rotate(90, s, grey), Status::kMismatch);
}

TEST(Transform, RotateMirrorEqualsRotateThenMirror) {
  Dib s;  // 5 x 3, every pixel distinct, odd sizes so rows carry padding
  ASSERT_EQ(s.Allocate(5, 3, 24), Status::kOk);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) Set(s, x, y, 0x10 * y + x + 1);
  for (int angle : {90, 180, 270, 45, -90}) {
    int32_t tw, th;
    RotationTargetSize(angle, 5, 3, &tw, &th);
    Dib one, two;
    ASSERT_EQ(one.Allocate(tw, th, 24), Status::kOk);
    ASSERT_EQ(two.Allocate(tw, th, 24), Status::kOk);
    ASSERT_EQ(RotateMirror(angle, true, s, one), Status::kOk);
    ASSERT_EQ(Rotate(angle, s, two), Status::kOk);
    Mirror(two);
    EXPECT_EQ(Grid(one), Grid(two)) << angle;
  }
}

TEST(Transform, QuarterTurnsOfALargerPicture) {
  // 149 x 71: several tiles and row groups, odd sizes, every pixel distinct.
  const int w = 149, h = 71;
  Dib s;
  ASSERT_EQ(s.Allocate(w, h, 24), Status::kOk);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Set(s, x, y, uint32_t(y << 8 | x));
  for (int angle : {90, 270})
    for (bool mirror : {false, true}) {
      Dib t;
      ASSERT_EQ(t.Allocate(h, w, 24), Status::kOk);
      ASSERT_EQ(RotateMirror(angle, mirror, s, t), Status::kOk);
      for (int y = 0; y < w; ++y)
        for (int x = 0; x < h; ++x) {
          int tx = mirror ? h - 1 - x : x;  // undo the mirror, then the turn
          int sx = angle == 90 ? w - 1 - y : y, sy = angle == 90 ? tx : h - 1 - tx;
          ASSERT_EQ(At(t, x, y), uint32_t(sy << 8 | sx)) << angle << " " << mirror << " " << x << "," << y;
        }
    }
}

TEST(Transform, MirrorAndResize) {
  Dib s = Small();
  Mirror(s);
  EXPECT_EQ(Grid(s), (G{{0xC, 0xB, 0xA}, {0xF, 0xE, 0xD}}));

  Dib src = Small(), up, down;
  ASSERT_EQ(up.Allocate(6, 4, 24), Status::kOk);
  ASSERT_EQ(Resize(src, up), Status::kOk);
  EXPECT_EQ(Grid(up), (G{{0xA, 0xA, 0xB, 0xB, 0xC, 0xC},
                         {0xA, 0xA, 0xB, 0xB, 0xC, 0xC},
                         {0xD, 0xD, 0xE, 0xE, 0xF, 0xF},
                         {0xD, 0xD, 0xE, 0xE, 0xF, 0xF}}));
  ASSERT_EQ(down.Allocate(2, 1, 24), Status::kOk);
  ASSERT_EQ(Resize(src, down), Status::kOk);
  EXPECT_EQ(Grid(down), (G{{0xA, 0xB}}));

  Dib g;  // 8-bit mirror keeps each byte
  ASSERT_EQ(g.Allocate(3, 1, 8), Status::kOk);
  g.pixels()[0] = 1, g.pixels()[1] = 2, g.pixels()[2] = 3;
  Mirror(g);
  EXPECT_EQ(g.pixels()[0], 3);
  EXPECT_EQ(g.pixels()[2], 1);
}

std::vector<uint8_t> MakeJpeg(int w, int h, int pf, int samp, int flags = 0) {
  std::vector<uint8_t> out = testing::TestJpeg(w, h, pf, samp, flags);
  EXPECT_FALSE(out.empty());
  return out;
}

TEST(Jpeg, InformationAndDecodeOfEachKind) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Status info;
    uint16_t bits;
    Status decode;
  };
  std::vector<uint8_t> colour = MakeJpeg(64, 48, TJPF_BGR, TJSAMP_420);
  std::vector<uint8_t> truncated(colour.begin(), colour.begin() + colour.size() / 2);
  std::vector<Case> cases = {
      {"colour", colour, Status::kOk, 24, Status::kOk},
      {"grey", MakeJpeg(64, 48, TJPF_GRAY, TJSAMP_GRAY), Status::kOk, 8, Status::kOk},
      {"progressive", MakeJpeg(64, 48, TJPF_BGR, TJSAMP_444, TJFLAG_PROGRESSIVE), Status::kOk, 24,
       Status::kOk},
      // Data ending early decodes with the rest filled in (a codec warning).
      {"truncated", truncated, Status::kOk, 24, Status::kOk},
      // The codec cannot turn CMYK (YCCK) into BGR.
      {"cmyk", MakeJpeg(64, 48, TJPF_CMYK, TJSAMP_444), Status::kOk, 24, Status::kDecode},
      {"not jpeg", std::vector<uint8_t>(500, 0x42), Status::kNotJpeg, 0, Status::kNotJpeg},
      {"header only", std::vector<uint8_t>(colour.begin(), colour.begin() + 20), Status::kNotJpeg, 0,
       Status::kNotJpeg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegInfo info;
    ASSERT_EQ(ReadJpegInfo(c.bytes.data(), c.bytes.size(), &info), c.info);
    Dib d;
    if (c.info == Status::kOk) {
      EXPECT_EQ(info.width, 64);
      EXPECT_EQ(info.height, 48);
      EXPECT_EQ(info.bits, c.bits);
      ASSERT_EQ(d.Allocate(info.width, info.height, info.bits), Status::kOk);
    }
    EXPECT_EQ(DecodeJpeg(c.bytes.data(), c.bytes.size(), d), c.decode);
  }
  JpegInfo info;
  EXPECT_EQ(ReadJpegInfo(nullptr, 0, &info), Status::kNotJpeg);
  Dib wrong;
  ASSERT_EQ(wrong.Allocate(10, 10, 24), Status::kOk);
  EXPECT_EQ(DecodeJpeg(colour.data(), colour.size(), wrong), Status::kMismatch);
}

// A 4:2:0 picture coded from planes: Y noise, and chroma that runs through
// every value 0..255 across (Cb) and down (Cr) the picture, so the colour
// conversion meets every chroma value, the clamps at both ends included.
std::vector<uint8_t> MakePlanesJpeg(int w, int h, int quality, int flags) {
  // The codec reads whole 2 x 2 groups: the Y plane is of even size.
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  std::vector<uint8_t> y(size_t(2 * cw) * 2 * ch), cb(size_t(cw) * ch), cr(size_t(cw) * ch);
  uint32_t r = 12345;
  for (auto& v : y) v = uint8_t((r = r * 1103515245 + 12345) >> 16);
  for (int j = 0; j < ch; ++j)
    for (int i = 0; i < cw; ++i) {
      cb[size_t(j) * cw + i] = uint8_t(i * 255 / std::max(cw - 1, 1));
      cr[size_t(j) * cw + i] = uint8_t(j * 255 / std::max(ch - 1, 1) ^ (i & 1 ? 0x55 : 0));
    }
  const unsigned char* planes[3] = {y.data(), cb.data(), cr.data()};
  tjhandle c = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  const int strides[3] = {2 * cw, cw, cw};
  EXPECT_EQ(tjCompressFromYUVPlanes(c, planes, w, strides, h, TJSAMP_420, &buf, &size, quality, flags), 0)
      << tjGetErrorStr2(c);
  std::vector<uint8_t> out(buf, buf + size);
  tjFree(buf);
  tjDestroy(c);
  return out;
}

// The usual camera picture (YCbCr 4:2:0) is decoded to planes and its
// colours converted by our own code: it must give the very bytes the codec's
// conversion gives, for every size (odd widths and heights, the one-pixel
// edges, partial 32-pixel groups), content and kind of file.
TEST(Jpeg, FourTwoZeroDecodeGivesTheCodecsOwnBytes) {
  if (!AllowYcc420Conversion(true)) GTEST_SKIP() << "no AVX2 here; the codec converts";
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  const int sizes[][2] = {{640, 480}, {641, 481}, {1, 1},  {2, 2},   {3, 1},   {1, 40},   {5, 1},
                          {6, 7},     {17, 9},    {33, 3}, {95, 64}, {63, 31}, {320, 240}};
  for (const auto& wh : sizes) {
    const std::string size = std::to_string(wh[0]) + "x" + std::to_string(wh[1]);
    cases.push_back({size + " bgr", MakeJpeg(wh[0], wh[1], TJPF_BGR, TJSAMP_420)});
    cases.push_back({size + " all chroma", MakePlanesJpeg(wh[0], wh[1], 100, 0)});
  }
  std::vector<uint8_t> big = MakePlanesJpeg(640, 480, 60, 0);
  cases.push_back({"progressive", MakePlanesJpeg(641, 481, 90, TJFLAG_PROGRESSIVE)});
  cases.push_back({"truncated", std::vector<uint8_t>(big.begin(), big.begin() + big.size() / 3)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegInfo info;
    ASSERT_EQ(ReadJpegInfo(c.bytes.data(), c.bytes.size(), &info), Status::kOk);
    Dib ours, codec;
    ASSERT_EQ(ours.Allocate(info.width, info.height, 24), Status::kOk);
    ASSERT_EQ(codec.Allocate(info.width, info.height, 24), Status::kOk);
    // Different row padding fill, so a write past a row's pixels shows.
    std::memset(ours.pixels(), 0xA5, ours.size_bytes());
    std::memset(codec.pixels(), 0xA5, codec.size_bytes());
    AllowYcc420Conversion(true);
    ASSERT_EQ(DecodeJpeg(c.bytes.data(), c.bytes.size(), info, ours), Status::kOk);
    AllowYcc420Conversion(false);
    ASSERT_EQ(DecodeJpeg(c.bytes.data(), c.bytes.size(), info, codec), Status::kOk);
    AllowYcc420Conversion(true);
    ASSERT_EQ(ours.size_bytes(), codec.size_bytes());
    EXPECT_EQ(std::memcmp(ours.pixels(), codec.pixels(), ours.size_bytes()), 0);
  }
  // A record that does not describe the bytes never steers the plane layout.
  std::vector<uint8_t> grey = MakeJpeg(64, 48, TJPF_GRAY, TJSAMP_GRAY);
  std::vector<uint8_t> full = MakeJpeg(64, 48, TJPF_BGR, TJSAMP_444);
  JpegInfo claimed{64, 48, 24};
  Dib d;
  ASSERT_EQ(d.Allocate(64, 48, 24), Status::kOk);
  EXPECT_EQ(DecodeJpeg(full.data(), full.size(), claimed, d), Status::kOk);
  EXPECT_EQ(DecodeJpeg(grey.data(), grey.size(), claimed, d), Status::kOk);
}

TEST(Jpeg, EncodeDecodeRoundTripKeepsOrientation) {
  // Top half white, bottom half black: a bottom-up mix-up would swap them.
  for (uint16_t bits : {uint16_t(24), uint16_t(8)}) {
    Dib d;
    ASSERT_EQ(d.Allocate(32, 16, bits), Status::kOk);
    for (int y = 0; y < 16; ++y) std::memset(d.top_row(y), y < 8 ? 255 : 0, d.stride());
    std::vector<uint8_t> bytes;
    ASSERT_EQ(EncodeJpeg(d, 100, &bytes), Status::kOk);
    JpegInfo info;
    ASSERT_EQ(ReadJpegInfo(bytes.data(), bytes.size(), &info), Status::kOk);
    EXPECT_EQ(info.bits, bits);
    Dib back;
    ASSERT_EQ(back.Allocate(info.width, info.height, info.bits), Status::kOk);
    ASSERT_EQ(DecodeJpeg(bytes.data(), bytes.size(), back), Status::kOk);
    EXPECT_GT(back.top_row(2)[0], 240);
    EXPECT_LT(back.top_row(13)[0], 15);
  }
  Dib d;
  ASSERT_EQ(d.Allocate(8, 8, 24), Status::kOk);
  EXPECT_EQ(SaveJpegFile("/nonexistent-dir/x.jpg", d, 100), Status::kFile);
}

}  // namespace
}  // namespace image
