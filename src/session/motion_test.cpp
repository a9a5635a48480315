// Motion comparison: thresholds, block limits, uncovered quarters, oversized
// pictures, clipping at the edges and greyscale pictures.
#include "session/motion.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace session {
namespace {

struct Pic {
  int32_t w, h;
  int b = 3;
  std::vector<uint8_t> px = std::vector<uint8_t>(size_t(w) * h * b, 100);  // exact size: ASan sees overreads
  void Add(int x, int y, int delta) {
    for (int i = 0; i < b; ++i) px[(size_t(y) * w + x) * b + i] = uint8_t(100 + delta);
  }
};

TEST(Motion, ThresholdAndPattern) {
  EXPECT_EQ(MotionThreshold(5), 69);
  EXPECT_EQ(MotionThreshold(40), -1);
  EXPECT_EQ(MotionThreshold(-100), 279);
  EXPECT_EQ(MotionPatternFor(640).side, 8);
  EXPECT_EQ(MotionPatternFor(639).side, 4);
  EXPECT_EQ(MotionPatternFor(320).limit, 8);
  EXPECT_EQ(MotionPatternFor(319).step, 4);
}

TEST(Motion, CasesTable) {
  struct Case {
    const char* name;
    int32_t w, h, sensitivity;
    int bytes_per_pixel;
    std::function<void(Pic&)> change;  // applied to the second picture
    int want;
  };
  auto block = [](int x0, int y0, int n, int delta) {
    return [=](Pic& p) {
      for (int i = 0; i < n; ++i) p.Add(x0 + i % 4, y0 + i / 4, delta);
    };
  };
  const std::vector<Case> cases = {
      {"identical", 320, 240, 5, 3, [](Pic&) {}, 0},
      {"S=40 makes every pixel count", 320, 240, 40, 3, [](Pic&) {}, 1},
      {"S=-100 nothing can count", 320, 240, -100, 3, [](Pic& p) { std::fill(p.px.begin(), p.px.end(), 0); },
       0},
      {"8 changed of a 4x4 block", 320, 240, 5, 3, block(8, 16, 8, 70), 0},
      {"9 changed of a 4x4 block", 320, 240, 5, 3, block(8, 16, 9, 70), 1},
      {"9 changed by only 69", 320, 240, 5, 3, block(8, 16, 9, 69), 0},
      {"9 changed in a bottom-right quarter", 320, 240, 5, 3, block(12, 20, 9, 70), 1},
      {"change in every uncovered quarter", 320, 240, 5, 3,
       [](Pic& p) {
         for (int y = 0; y < p.h; ++y)
           for (int x = 0; x < p.w; ++x)
             if ((x % 8 < 4) != (y % 8 < 4)) p.Add(x, y, 150);
       },
       0},
      {"640 wide: 32 changed of 8x8", 640, 480, 5, 3,
       [](Pic& p) {
         for (int i = 0; i < 32; ++i) p.Add(i % 8, i / 8, 90);
       },
       0},
      {"640 wide: 33 changed of 8x8", 640, 480, 5, 3,
       [](Pic& p) {
         for (int i = 0; i < 33; ++i) p.Add(i % 8, i / 8, 90);
       },
       1},
      {"640 wide: 33 changed in a bottom-right quarter", 640, 480, 5, 3,
       [](Pic& p) {
         for (int i = 0; i < 33; ++i) p.Add(632 + i % 8, 8 + i / 8, 90);  // the last cell of the band
       },
       1},
      {"640 wide: top-right quarters changed", 640, 480, 5, 3,
       [](Pic& p) {
         for (int y = 0; y < 8; ++y)
           for (int x = 8; x < 640; x += 16)
             for (int k = 0; k < 8; ++k) p.Add(x + k, y, 90);
       },
       0},
      {"176 wide: 3 changed of 2x2", 176, 144, 5, 3,
       [](Pic& p) { p.Add(4, 4, 80), p.Add(5, 4, 80), p.Add(4, 5, 80); }, 1},
      // 330 x 243: the last column and band of blocks are clipped at the edges.
      {"ragged edges, clipped block", 330, 243, 5, 3, block(320, 240, 12, 80), 1},
      {"grey picture, 9 changed", 320, 240, 5, 1, block(8, 16, 9, 70), 1},
      {"grey picture, 8 changed", 320, 240, 5, 1, block(8, 16, 8, 70), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pic a{c.w, c.h, c.bytes_per_pixel}, b{c.w, c.h, c.bytes_per_pixel};
    c.change(b);
    std::vector<uint8_t> ref(921600, 0);
    MotionCompare(a.px.data(), a.px.size(), ref.data(), ref.size(), c.w, c.h, c.sensitivity,
                  c.bytes_per_pixel);
    EXPECT_EQ(MotionCompare(b.px.data(), b.px.size(), ref.data(), ref.size(), c.w, c.h, c.sensitivity,
                            c.bytes_per_pixel),
              c.want);
    // The reference now holds the second picture.
    EXPECT_TRUE(std::equal(b.px.begin(), b.px.end(), ref.begin()));
  }
}

TEST(Motion, OversizedPictureNeverComparedNorStored) {
  Pic big{800, 600};
  std::fill(big.px.begin(), big.px.end(), 255);
  std::vector<uint8_t> ref(921600, 7);
  EXPECT_EQ(MotionCompare(big.px.data(), big.px.size(), ref.data(), ref.size(), 800, 600, 40), 0);
  EXPECT_TRUE(std::all_of(ref.begin(), ref.end(), [](uint8_t v) { return v == 7; }));
  // A picture that does not fit the buffer it claims is handled the same way.
  Pic small{10, 10};
  EXPECT_EQ(MotionCompare(small.px.data(), small.px.size() - 1, ref.data(), ref.size(), 10, 10, 40), 0);
  EXPECT_EQ(ref[0], 7);
}

}  // namespace
}  // namespace session
