#include "session/motion.h"

#include <algorithm>
#include <cstring>

namespace session {
namespace {

constexpr uint64_t kMaxComparedBytes = 640 * 480 * 3;

template <int B>
bool BlockOver(const uint8_t* pic, const uint8_t* ref, int32_t W, int32_t H, int32_t x0, int32_t y0,
               const MotionPattern& p, int64_t T) {
  const int32_t x1 = std::min(W, x0 + p.side), y1 = std::min(H, y0 + p.side);
  int32_t count = 0;
  for (int32_t y = y0; y < y1; ++y) {
    const size_t base = (size_t(y) * size_t(W) + size_t(x0)) * B;
    const uint8_t* a = pic + base;
    const uint8_t* b = ref + base;
    for (int32_t x = x0; x < x1; ++x, a += B, b += B) {
      bool changed = false;
      for (int i = 0; i < B; ++i) changed |= std::abs(int(a[i]) - int(b[i])) > T;
      if (changed && ++count > p.limit) return true;
    }
  }
  return false;
}

template <int B>
bool AnyBlockOver(const uint8_t* pic, const uint8_t* ref, int32_t W, int32_t H, int64_t T) {
  const MotionPattern p = MotionPatternFor(W);
  for (int32_t y = 0; y < H; y += p.step) {
    for (int32_t x = 0; x < W; x += p.step)
      if (BlockOver<B>(pic, ref, W, H, x, y, p, T)) return true;
    for (int32_t x = 0; x < W; x += p.step)
      if (x + p.side < W && y + p.side < H && BlockOver<B>(pic, ref, W, H, x + p.side, y + p.side, p, T))
        return true;
  }
  return false;
}

}  // namespace

MotionPattern MotionPatternFor(int32_t width) {
  if (width >= 640) return {16, 8, 32};
  if (width >= 320) return {8, 4, 8};
  return {4, 2, 2};
}

int64_t MotionThreshold(int32_t sensitivity) { return 79 - 2 * int64_t(sensitivity); }

int MotionCompare(const uint8_t* pixels, size_t pixels_len, uint8_t* reference, size_t reference_len, int32_t W,
                  int32_t H, int32_t sensitivity, int B) {
  if (!pixels || !reference || W <= 0 || H <= 0 || (B != 1 && B != 3)) return 0;
  if (uint64_t(W) * uint64_t(H) * 3 > kMaxComparedBytes) return 0;
  const size_t bytes = size_t(W) * size_t(H) * size_t(B);
  if (bytes > pixels_len || bytes > reference_len) return 0;
  const int64_t T = MotionThreshold(sensitivity);
  const bool motion = B == 3 ? AnyBlockOver<3>(pixels, reference, W, H, T) : AnyBlockOver<1>(pixels, reference, W, H, T);
  std::memcpy(reference, pixels, bytes);
  return motion ? 1 : 0;
}

}  // namespace session
