// Motion comparison: thresholds, block limits, uncovered quarters, oversized
// pictures, clipping at the edges and greyscale pictures.
#include "session/motion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// Each case runs on the AVX2 code (where the processor has it) and on the
// portable code.
class MotionCode : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!AllowMotionAvx2(GetParam()) && GetParam()) GTEST_SKIP() << "no AVX2 here";
  }
  void TearDown() override { AllowMotionAvx2(true); }
};
INSTANTIATE_TEST_SUITE_P(Simd, MotionCode, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Avx2" : "Portable"; });

TEST_P(MotionCode, CasesTable) {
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
    // The comparison alone gives the same answer and leaves the reference.
    const std::vector<uint8_t> before = ref;
    bool compared = false;
    EXPECT_EQ(MotionCompareOnly(b.px.data(), b.px.size(), ref.data(), ref.size(), c.w, c.h, c.sensitivity,
                                c.bytes_per_pixel, &compared),
              c.want);
    EXPECT_TRUE(compared);
    EXPECT_TRUE(ref == before);
    EXPECT_EQ(MotionCompare(b.px.data(), b.px.size(), ref.data(), ref.size(), c.w, c.h, c.sensitivity,
                            c.bytes_per_pixel),
              c.want);
    // The reference now holds the second picture.
    EXPECT_TRUE(std::equal(b.px.begin(), b.px.end(), ref.begin()));
  }
}

// The rules written out plainly: every block of the pattern, clipped at the
// edges, one pixel at a time.
int PlainCompare(const std::vector<uint8_t>& pic, const std::vector<uint8_t>& ref, int32_t W, int32_t H,
                 int S, int B) {
  const MotionPattern p = MotionPatternFor(W);
  const int T = int(MotionThreshold(S));
  auto block_over = [&](int32_t x0, int32_t y0) {
    int count = 0;
    for (int32_t y = y0; y < std::min(H, y0 + p.side); ++y)
      for (int32_t x = x0; x < std::min(W, x0 + p.side); ++x) {
        bool changed = false;
        for (int i = 0; i < B; ++i) {
          const size_t at = (size_t(y) * W + x) * B + i;
          changed |= std::abs(int(pic[at]) - int(ref[at])) > T;
        }
        count += changed;
      }
    return count > p.limit;
  };
  for (int32_t y = 0; y < H; y += p.step)
    for (int32_t x = 0; x < W; x += p.step)
      if (block_over(x, y) || block_over(x + p.side, y + p.side)) return 1;
  return 0;
}

// The fast comparison against the plain rules on pictures with scattered
// changes: widths for each block pattern, group counts odd and even, ragged
// edges, several sensitivities.
TEST_P(MotionCode, AgreesWithThePlainRules) {
  struct Size {
    int32_t w, h;
    int b;
  };
  const Size sizes[] = {{640, 480, 3}, {656, 90, 3},  {700, 61, 3}, {352, 288, 3}, {336, 100, 3},
                        {330, 243, 3}, {176, 144, 3}, {90, 30, 3},  {640, 100, 1}, {333, 77, 1}};
  uint32_t seed = 99;
  auto rnd = [&](uint32_t n) { return ((seed = seed * 1103515245 + 12345) >> 8) % n; };
  int motions = 0, trials = 0;
  for (const Size& z : sizes)
    for (int trial = 0; trial < 12; ++trial) {
      Pic a{z.w, z.h, z.b}, b{z.w, z.h, z.b};
      for (auto& v : a.px) v = uint8_t(rnd(256));
      b.px = a.px;
      // A block brought to its limit or one past it, each changed pixel in
      // one random byte; changes in the cell's uncovered quarters beside it;
      // and a few changes below the threshold.
      const int S = int(rnd(30)) - 5;
      const int T = int(MotionThreshold(S));
      const MotionPattern pat = MotionPatternFor(z.w);
      auto change = [&](int32_t x, int32_t y, int delta) {
        const size_t at = (size_t(y) * z.w + x) * z.b + rnd(uint32_t(z.b));
        b.px[at] = uint8_t(a.px[at] >= 128 ? a.px[at] - delta : a.px[at] + delta);
      };
      const int32_t cx = int32_t(rnd(uint32_t((z.w + pat.step - 1) / pat.step))) * pat.step;
      const int32_t cy = int32_t(rnd(uint32_t((z.h + pat.step - 1) / pat.step))) * pat.step;
      const int32_t off = rnd(2) ? pat.side : 0;
      std::vector<std::pair<int32_t, int32_t>> in_block;
      for (int32_t y = cy + off; y < std::min(z.h, cy + off + pat.side); ++y)
        for (int32_t x = cx + off; x < std::min(z.w, cx + off + pat.side); ++x) in_block.emplace_back(x, y);
      const size_t k = std::min(in_block.size(), size_t(pat.limit) + rnd(2));
      for (size_t i = 0; i < k; ++i) {
        std::swap(in_block[i], in_block[i + rnd(uint32_t(in_block.size() - i))]);
        change(in_block[i].first, in_block[i].second, T + 1);
      }
      for (int32_t y = cy; y < std::min(z.h, cy + pat.step); ++y)
        for (int32_t x = cx; x < std::min(z.w, cx + pat.step); ++x)
          if (((x - cx) < pat.side) != ((y - cy) < pat.side)) change(x, y, T + 1 + int(rnd(20)));
      for (int i = 0; i < 50; ++i) change(int32_t(rnd(uint32_t(z.w))), int32_t(rnd(uint32_t(z.h))), T);
      std::vector<uint8_t> ref(921600, 0);
      std::copy(a.px.begin(), a.px.end(), ref.begin());
      const int want = PlainCompare(b.px, a.px, z.w, z.h, S, z.b);
      bool compared = false;
      ASSERT_EQ(
          MotionCompareOnly(b.px.data(), b.px.size(), ref.data(), ref.size(), z.w, z.h, S, z.b, &compared),
          want);
      ASSERT_TRUE(std::equal(a.px.begin(), a.px.end(), ref.begin()));
      ASSERT_EQ(MotionCompare(b.px.data(), b.px.size(), ref.data(), ref.size(), z.w, z.h, S, z.b), want)
          << z.w << "x" << z.h << "x" << z.b << " trial " << trial << " S " << S;
      ASSERT_TRUE(std::equal(b.px.begin(), b.px.end(), ref.begin()));
      motions += want;
      ++trials;
    }
  // Both answers occur often enough for the agreement to mean something.
  EXPECT_GT(motions, trials / 5);
  EXPECT_LT(motions, trials * 4 / 5);
}

TEST(Motion, OversizedPictureNeverComparedNorStored) {
  Pic big{800, 600};
  std::fill(big.px.begin(), big.px.end(), 255);
  std::vector<uint8_t> ref(921600, 7);
  EXPECT_EQ(MotionCompare(big.px.data(), big.px.size(), ref.data(), ref.size(), 800, 600, 40), 0);
  EXPECT_TRUE(std::all_of(ref.begin(), ref.end(), [](uint8_t v) { return v == 7; }));
  bool compared = true;
  EXPECT_EQ(
      MotionCompareOnly(big.px.data(), big.px.size(), ref.data(), ref.size(), 800, 600, 40, 3, &compared), 0);
  EXPECT_FALSE(compared);
  // A picture that does not fit the buffer it claims is handled the same way.
  Pic small{10, 10};
  EXPECT_EQ(MotionCompare(small.px.data(), small.px.size() - 1, ref.data(), ref.size(), 10, 10, 40), 0);
  EXPECT_EQ(ref[0], 7);
}

}  // namespace
}  // namespace session
