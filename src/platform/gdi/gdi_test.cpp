// Drawing layer: DIB copies in and out, scaled drawing with clipping, text
// placement by DrawText flags and background mode, window surfaces, beeps.
#include <gtest/gtest.h>

#include <thread>

#include "platform/gdi/font.h"
#include "platform/gdi/surface.h"
#include "platform/gdi/window_surface.h"
#include "platform/image/dib.h"

namespace gdi {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;

// Bounding box of the pixels that differ from `bg`.
RECT InkBox(const Surface& s, uint32_t bg) {
  RECT b{s.width(), s.height(), -1, -1};
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (s.pixel(x, y) != bg) {
        b.left = std::min(b.left, x), b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1), b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

TEST(Gdi, DibBitsRoundTripAndArea) {
  image::Dib d;
  ASSERT_EQ(d.Allocate(5, 3, 24), image::Status::kOk);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      uint8_t* p = d.top_row(y) + x * 3;
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0x80;  // blue = x, green = y
    }
  Surface s(5, 3);
  EXPECT_EQ(SetDIBits(s, d.header(), d.palette(), d.pixels()), 3);
  EXPECT_EQ(s.pixel(4, 0), 0x800004u);  // top-down on the surface
  EXPECT_EQ(s.pixel(1, 2), 0x800201u);
  FillRect(s, RECT{0, 0, 5, 3}, RGB(0x11, 0x22, 0x33));
  RECT area{3, 1, 99, 99};  // clipped to columns 3..4, rows 1..2
  EXPECT_EQ(GetDIBits(s, d.header(), d.palette(), d.pixels(), &area), 2);
  EXPECT_EQ(d.top_row(1)[3 * 3 + 2], 0x11);  // red byte of (3,1) now from the fill
  EXPECT_EQ(d.top_row(0)[3 * 3 + 2], 0x80);  // outside the area: untouched
  EXPECT_EQ(d.top_row(1)[2 * 3 + 2], 0x80);

  image::Dib g;  // 8-bit: through the grey palette and back
  ASSERT_EQ(g.Allocate(5, 3, 8), image::Status::kOk);
  for (int i = 0; i < 3; ++i) std::fill_n(g.row(i), 5, uint8_t(40 * i + 7));
  EXPECT_EQ(SetDIBits(s, g.header(), g.palette(), g.pixels()), 3);
  EXPECT_EQ(s.pixel(0, 0), 0x575757u);  // top row = stored row 2 = 87
  std::fill_n(g.pixels(), g.size_bytes(), uint8_t(0));
  EXPECT_EQ(GetDIBits(s, g.header(), g.palette(), g.pixels()), 3);
  EXPECT_EQ(g.row(2)[0], 87);
  EXPECT_EQ(g.row(0)[4], 7);

  image::Dib other;  // a DIB of another size copies nothing
  ASSERT_EQ(other.Allocate(4, 3, 24), image::Status::kOk);
  EXPECT_EQ(SetDIBits(s, other.header(), nullptr, other.pixels()), 0);
}

// A part of a larger DIB to a small surface's corner and back: the same
// pixels as the whole-DIB copy, clipped to the DIB and to the surface.
TEST(Gdi, DibPartsToASmallSurfaceAndBack) {
  for (uint16_t bits : {uint16_t(24), uint16_t(8)}) {
    image::Dib d;  // 9 x 7, odd width: rows carry padding
    ASSERT_EQ(d.Allocate(9, 7, bits), image::Status::kOk);
    for (size_t i = 0; i < d.size_bytes(); ++i) d.pixels()[i] = uint8_t(i * 5 + 1);
    Surface whole(9, 7);
    ASSERT_EQ(SetDIBits(whole, d.header(), d.palette(), d.pixels()), 7);
    struct Case {
      RECT area;
      int rows;  // copied, after clipping
      int32_t cols;
    } cases[] = {{{3, 2, 7, 5}, 3, 4}, {{5, 4, 20, 20}, 3, 4}, {{-2, -1, 3, 2}, 2, 3}, {{9, 0, 12, 3}, 0, 0}};
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << bits << " bits, area " << c.area.left << "," << c.area.top);
      Surface part(4, 3);
      EXPECT_EQ(SetDIBitsPart(part, d.header(), d.palette(), d.pixels(), c.area), c.rows);
      const int32_t x0 = std::max(c.area.left, 0), y0 = std::max(c.area.top, 0);
      for (int y = 0; y < c.rows; ++y)
        for (int x = 0; x < c.cols; ++x)
          EXPECT_EQ(part.pixel(x, y), whole.pixel(x0 + x, y0 + y)) << x << "," << y;
      // Back: changed surface pixels land in the DIB's part, nowhere else.
      image::Dib back;
      ASSERT_EQ(back.Allocate(9, 7, bits), image::Status::kOk);
      std::copy(d.pixels(), d.pixels() + d.size_bytes(), back.pixels());
      FillRect(part, RECT{0, 0, 4, 3}, RGB(255, 255, 255));
      EXPECT_EQ(GetDIBitsPart(part, back.header(), back.palette(), back.pixels(), c.area), c.rows);
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
          const bool inside = x >= x0 && x < x0 + c.cols && y >= y0 && y < y0 + c.rows;
          const int B = bits / 8;
          for (int k = 0; k < B; ++k)
            ASSERT_EQ(back.top_row(y)[x * B + k], inside ? 255 : d.top_row(y)[x * B + k]) << x << "," << y;
        }
    }
  }
}

TEST(Gdi, StretchDrawsScaledAndClipped) {
  image::Dib d;
  ASSERT_EQ(d.Allocate(2, 2, 24), image::Status::kOk);
  std::fill_n(d.pixels(), d.size_bytes(), uint8_t(0));
  d.top_row(0)[2] = 0xFF;  // top-left red
  Surface s(3, 3);
  EXPECT_EQ(StretchDIBits(s, 0, 0, 4, 4, d.header(), nullptr, d.pixels()), 3);  // 4x4 clipped to 3x3
  EXPECT_EQ(s.pixel(0, 0), 0xFF0000u);
  EXPECT_EQ(s.pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(s.pixel(2, 2), kBlack);
  EXPECT_EQ(s.pixel(2, 0), kBlack);
  EXPECT_EQ(StretchDIBits(s, 0, 0, 0, 4, d.header(), nullptr, d.pixels()), 0);
}

// Every pixel of a scaled drawing is the nearest source pixel, for sizes
// whose columns go four at a time through shuffles and sizes that do not.
TEST(Gdi, StretchPicksTheNearestSourcePixel) {
  struct Case {
    int sw, sh, dw, dh, x0;
  };
  const Case cases[] = {{640, 480, 320, 240, 0},
                        {22, 10, 11, 5, 0},
                        {23, 9, 11, 4, 0},
                        {640, 480, 320, 240, -3},
                        {30, 20, 45, 17, 2},
                        {9, 9, 4, 4, 0},
                        // a turned picture's preview; a reduction too steep for paired loads; odd offsets
                        {480, 640, 320, 240, 0},
                        {200, 50, 30, 10, 0},
                        {641, 100, 320, 50, 5}};
  for (const Case& c : cases) {
    image::Dib d;
    ASSERT_EQ(d.Allocate(c.sw, c.sh, 24), image::Status::kOk);
    uint32_t seed = 7;
    for (size_t i = 0; i < d.size_bytes(); ++i)
      d.pixels()[i] = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
    Surface s(c.dw, c.dh);
    StretchDIBits(s, c.x0, 0, c.dw, c.dh, d.header(), nullptr, d.pixels());
    for (int y = 0; y < c.dh; ++y)
      for (int x = std::max(0, c.x0); x < std::min(c.dw, c.x0 + c.dw); ++x) {
        const uint8_t* p = d.top_row(int(int64_t(y) * c.sh / c.dh)) + int64_t(x - c.x0) * c.sw / c.dw * 3;
        ASSERT_EQ(s.pixel(x, y), uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " at " << x << "," << y;
      }
  }
}

TEST(Gdi, DrawTextPlacementByFlags) {
  struct Case {
    uint32_t flags;
    int top;  // first row of the text's cells
  } cases[] = {
      {DT_CENTER | DT_VCENTER, 0},                                       // 5: no single line, so at the top
      {DT_CENTER | DT_VCENTER | DT_SINGLELINE, (40 - kCellHeight) / 2},  // 37: centred
      {DT_CENTER | DT_BOTTOM | DT_SINGLELINE, 40 - kCellHeight},
  };
  for (const Case& c : cases) {
    Surface s(100, 40);
    s.bk_color = RGB(0, 0, 255);  // make the opaque cells visible
    DrawText(s, "AB", RECT{0, 0, 100, 40}, c.flags);
    RECT b = InkBox(s, kWhite);
    EXPECT_EQ(b.top, c.top) << c.flags;
    EXPECT_EQ(b.bottom, c.top + kCellHeight) << c.flags;
    EXPECT_EQ(b.left, (100 - 2 * kCellWidth) / 2) << c.flags;  // centred across
    EXPECT_EQ(b.right, b.left + 2 * kCellWidth) << c.flags;
  }
}

TEST(Gdi, DrawTextBackgroundModeAndClip) {
  Surface s(60, 20);
  FillRect(s, RECT{0, 0, 60, 20}, RGB(255, 0, 0));
  s.bk_mode = TRANSPARENT;
  DrawText(s, "8", RECT{0, 0, 60, 20}, 0);
  RECT ink = InkBox(s, 0xFF0000);  // only glyph pixels, no white cell
  EXPECT_EQ(ink.left, kGlyphLeft);
  EXPECT_EQ(ink.top, kGlyphTop);
  EXPECT_EQ(s.pixel(kGlyphLeft + 1, kGlyphTop), kBlack);  // top bar of '8'
  EXPECT_EQ(s.pixel(0, 0), 0xFF0000u);

  s.bk_mode = OPAQUE;
  FillRect(s, RECT{0, 0, 60, 20}, RGB(255, 0, 0));
  DrawText(s, "88888888", RECT{10, 2, 20, 20}, DT_CENTER);  // wider than its box
  RECT box = InkBox(s, 0xFF0000);
  EXPECT_EQ(box.left, 10);  // clipped to the box on both sides
  EXPECT_EQ(box.right, 20);
  EXPECT_EQ(box.top, 2);
  EXPECT_EQ(s.pixel(10, 2), kWhite);  // opaque cell background
}

TEST(Gdi, WindowSurfaceFramesAndBeeps) {
  win::HWND h = 0x7FFF0001;
  auto ws = CreateWindowSurface(h, 4, 2);
  EXPECT_EQ(FindWindowSurface(h), ws);
  uint64_t seen = ws->frame();
  std::thread painter([&] { ws->Update([](Surface& s) { FillRect(s, RECT{0, 0, 1, 1}, RGB(1, 2, 3)); }); });
  EXPECT_NE(ws->WaitForFrame(seen, 5000), seen);
  painter.join();
  std::vector<uint32_t> px;
  int32_t w, ht;
  ws->CopyOut(&px, &w, &ht);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(ht, 2);
  ASSERT_EQ(px.size(), 8u);
  EXPECT_EQ(px[0], 0x010203u);
  EXPECT_EQ(px[1], kWhite);
  DestroyWindowSurface(h);
  EXPECT_EQ(FindWindowSurface(h), nullptr);

  static std::atomic<uint32_t> last{0};
  SetBeepSink([](uint32_t t) { last = t; });
  uint64_t before = BeepCount();
  MessageBeep(0xFFFFFFFF);
  EXPECT_EQ(BeepCount(), before + 1);
  EXPECT_EQ(last.load(), 0xFFFFFFFFu);
  SetBeepSink(nullptr);
}

}  // namespace
}  // namespace gdi
