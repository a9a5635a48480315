#include "session/motion.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace session {
namespace {

constexpr uint64_t kMaxComparedBytes = 640 * 480 * 3;

// Changed pixels among `n` pixels at a and b. T is clamped to -1..255, so
// the byte test is exact for every sensitivity.
inline int AbsDiff(uint8_t a, uint8_t b) { return a > b ? a - b : b - a; }

template <int B>
inline int32_t CountChanged(const uint8_t* a, const uint8_t* b, int32_t n, int T) {
  int32_t count = 0;
  if constexpr (B == 3) {
    for (int32_t i = 0; i < n; ++i, a += 3, b += 3) {
      const int m = std::max(std::max(AbsDiff(a[0], b[0]), AbsDiff(a[1], b[1])), AbsDiff(a[2], b[2]));
      count += m > T;
    }
  } else {
    for (int32_t i = 0; i < n; ++i) count += AbsDiff(a[i], b[i]) > T;
  }
  return count;
}

#if defined(__SSE2__)
// Changed-byte bits of 16 bytes at a against b: bit i set when byte i moved
// by more than T (0 <= T <= 254). Copies the 16 bytes of a into b when
// kStore.
template <bool kStore>
inline uint32_t ChangedBits16(const uint8_t* a, uint8_t* b, __m128i t) {
  const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  if constexpr (kStore) _mm_storeu_si128(reinterpret_cast<__m128i*>(b), va);
  const __m128i d = _mm_or_si128(_mm_subs_epu8(va, vb), _mm_subs_epu8(vb, va));
  const __m128i same = _mm_cmpeq_epi8(_mm_subs_epu8(d, t), _mm_setzero_si128());
  return ~uint32_t(_mm_movemask_epi8(same)) & 0xFFFF;
}
#endif

// Changed bits of a 16-pixel group, copying the group into the reference as
// it goes when kStore. For grey pictures bit p is pixel p; for colour pictures bit 3p is
// set when any byte of pixel p changed (other bits are noise to be masked).
// `half` says which half of the group is covered when the group is one
// cell (pictures 640 and wider: 8 covered pixels of 16); then the third of
// the group that holds no covered byte is only copied, not compared.
template <int B, int kCells, bool kStore = true>
inline uint64_t GroupChanged(const uint8_t* a, uint8_t* b, int T, int half) {
#if defined(__SSE2__)
  const __m128i t = _mm_set1_epi8(char(uint8_t(T)));
  if constexpr (B == 1) {
    return ChangedBits16<kStore>(a, b, t);
  } else if constexpr (kCells == 1) {
    // Covered bytes: 0..23 (first half) or 24..47 (second half).
    const int skip = half ? 0 : 32;
    if constexpr (kStore)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(b + skip),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + skip)));
    const int first = half ? 16 : 0;
    uint64_t m = uint64_t(ChangedBits16<kStore>(a + first, b + first, t)) << first |
                 uint64_t(ChangedBits16<kStore>(a + first + 16, b + first + 16, t)) << (first + 16);
    return m | (m >> 1) | (m >> 2);
  } else {
    uint64_t m = uint64_t(ChangedBits16<kStore>(a, b, t)) |
                 uint64_t(ChangedBits16<kStore>(a + 16, b + 16, t)) << 16 |
                 uint64_t(ChangedBits16<kStore>(a + 32, b + 32, t)) << 32;
    return m | (m >> 1) | (m >> 2);
  }
#else
  uint64_t bits = 0;
  for (int p = 0; p < 16; ++p) bits |= uint64_t(CountChanged<B>(a + p * B, b + p * B, 1, T)) << (p * B);
  if constexpr (kStore) std::memcpy(b, a, 16 * B);
  return bits;
#endif
}

inline int Popcount64(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return int((x * 0x0101010101010101ull) >> 56);
}

// The blocks of a half-band's last, partial group of pixels (past the last
// whole 16-pixel group), tested one pixel at a time and then copied into the
// reference (when kStore). Whether one of them is over the limit.
template <int B, bool kStore>
bool PartialGroup(const uint8_t* pic, uint8_t* ref, int32_t W, int32_t y0, int32_t y1, int32_t offset,
                  const MotionPattern& p, int T) {
  const size_t row_bytes = size_t(W) * B, whole = size_t(W / 16) * 16 * B;
  if (whole == row_bytes) return false;
  bool over = false;
  for (int32_t x0 = W / 16 * 16 + offset; x0 < W; x0 += p.step) {
    const int32_t n = std::min(W, x0 + p.side) - x0;
    int32_t count = 0;
    for (int32_t y = y0; y < y1; ++y) {
      const size_t at = size_t(y) * row_bytes + size_t(x0) * B;
      count += CountChanged<B>(pic + at, ref + at, n, T);
    }
    over |= count > p.limit;
  }
  if constexpr (kStore)
    for (int32_t y = y0; y < y1; ++y) {
      const size_t at = size_t(y) * row_bytes + whole;
      std::memcpy(ref + at, pic + at, row_bytes - whole);
    }
  return over;
}

// A band's blocks are tested half-band by half-band: rows y .. y+side-1
// feed the blocks at x = 0, step, ... and rows y+side .. y+step-1 those at
// x = side, side+step, ...; every picture row belongs to one half-band.
// Within a half-band the row is read in groups of 16 pixels (one or more
// whole cells, as every step divides 16); each group's bytes are copied into
// the reference as they are read, so the reference is replaced in the same
// pass. Pixels past the last whole group are tested one by one.
template <int B, int kCells, bool kHwPopcount, bool kStore>
inline bool CompareImpl(const uint8_t* pic, uint8_t* ref, int32_t W, int32_t H, int T) {
  const MotionPattern p = MotionPatternFor(W);
  const size_t row_bytes = size_t(W) * B;
  const int32_t groups = W / 16;
  constexpr int cells = kCells;
  int32_t done = 0;  // rows already copied into the reference
  bool motion = false;
  for (int32_t band = 0; band < H && !motion; band += p.step) {
    for (int half = 0; half < 2 && !motion; ++half) {
      const int32_t offset = half ? p.side : 0;
      const int32_t y0 = band + offset, y1 = std::min(H, y0 + p.side);
      if (y0 >= H) break;
      // Per cell of the group, the bits of its covered pixels.
      uint64_t cell_mask[kCells] = {};
      for (int c = 0; c < cells; ++c)
        for (int32_t px = c * p.step + offset; px < c * p.step + offset + p.side; ++px)
          cell_mask[c] |= uint64_t(1) << (px * B);
      for (int32_t g = 0; g < groups; ++g) {
        int32_t count[kCells] = {};
        for (int32_t y = y0; y < y1; ++y) {
          const size_t at = size_t(y) * row_bytes + size_t(g) * 16 * B;
          const uint64_t bits = GroupChanged<B, kCells, kStore>(pic + at, ref + at, T, half);
          for (int c = 0; c < cells; ++c)
            count[c] +=
                kHwPopcount ? __builtin_popcountll(bits & cell_mask[c]) : Popcount64(bits & cell_mask[c]);
        }
        for (int c = 0; c < cells; ++c) motion |= count[c] > p.limit;
      }
      motion |= PartialGroup<B, kStore>(pic, ref, W, y0, y1, offset, p, T);
      done = y1;
    }
  }
  if (kStore && done < H)
    std::memcpy(ref + size_t(done) * row_bytes, pic + size_t(done) * row_bytes, size_t(H - done) * row_bytes);
  return motion;
}

template <int B, bool kHw, bool kStore>
bool CompareCells(const uint8_t* pic, uint8_t* ref, int32_t W, int32_t H, int T) {
  switch (16 / MotionPatternFor(W).step) {
    case 1:
      return CompareImpl<B, 1, kHw, kStore>(pic, ref, W, H, T);
    case 2:
      return CompareImpl<B, 2, kHw, kStore>(pic, ref, W, H, T);
    default:
      return CompareImpl<B, 4, kHw, kStore>(pic, ref, W, H, T);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The same code where the processor counts bits itself (nearly every x86-64).
template <int B, bool kStore>
__attribute__((target("popcnt"))) bool CompareHw(const uint8_t* pic, uint8_t* ref, int32_t W, int32_t H,
                                                 int T) {
  return CompareCells<B, true, kStore>(pic, ref, W, H, T);
}
const bool kHasPopcnt = __builtin_cpu_supports("popcnt");
#else
template <int B, bool kStore>
bool CompareHw(const uint8_t* pic, uint8_t* ref, int32_t W, int32_t H, int T) {
  return CompareCells<B, false, kStore>(pic, ref, W, H, T);
}
const bool kHasPopcnt = false;
#endif

#if defined(__x86_64__) || defined(__i386__)
// Colour pictures 640 and wider (one cell per group) with AVX2: two 16-pixel
// groups (96 bytes) per turn, copied into the reference in three stores.
// A half-band's covered bytes are 24 per group, at group byte 0 (first half)
// or 24 (second half); two 32-byte compares at the pair's bytes {0, 48} or
// {24, 64} take them in (for the second group of the second half at byte 8
// of its load). Otherwise as CompareImpl. (Narrower pictures, whose groups
// hold two or four cells, measured no faster this way.)
__attribute__((target("avx2,popcnt"))) inline uint32_t Changed32(const uint8_t* a, const uint8_t* b,
                                                                 __m256i t) {
  const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
  const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  const __m256i d = _mm256_or_si256(_mm256_subs_epu8(va, vb), _mm256_subs_epu8(vb, va));
  return ~uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_subs_epu8(d, t), _mm256_setzero_si256())));
}

// Bits 3p of the changed-pixel flags from changed-byte bits.
__attribute__((target("avx2,popcnt"))) inline uint64_t PixelBits(uint64_t m) {
  return m | (m >> 1) | (m >> 2);
}

template <bool kStore>
__attribute__((target("avx2,popcnt"))) bool CompareAvx2(const uint8_t* pic, uint8_t* ref, int32_t W,
                                                        int32_t H, int T) {
  const MotionPattern p = MotionPatternFor(W);  // step 16, side 8: one cell per group
  const size_t row_bytes = size_t(W) * 3;
  const int32_t groups = W / 16, pairs = groups / 2;
  const __m256i t = _mm256_set1_epi8(char(uint8_t(T)));
  constexpr uint64_t kPixelBits = 0x249249;  // bit 3p for the 8 covered pixels p of a mask
  constexpr int32_t kPairsPerPass = 64;
  int32_t done = 0;
  bool motion = false;
  for (int32_t band = 0; band < H && !motion; band += p.step) {
    for (int half = 0; half < 2 && !motion; ++half) {
      const int32_t y0 = band + (half ? p.side : 0), y1 = std::min(H, y0 + p.side);
      if (y0 >= H) break;
      // Row by row across up to kPairsPerPass pairs, so that the picture and
      // the reference are each read front to back.
      for (int32_t c0 = 0; c0 < pairs; c0 += kPairsPerPass) {
        const int32_t n = std::min(pairs - c0, kPairsPerPass);
        int32_t count[2 * kPairsPerPass] = {};
        for (int32_t y = y0; y < y1; ++y) {
          const uint8_t* a = pic + size_t(y) * row_bytes + size_t(c0) * 96;
          uint8_t* b = ref + size_t(y) * row_bytes + size_t(c0) * 96;
          for (int32_t i = 0; i < n; ++i, a += 96, b += 96) {
            const uint64_t m0 = half ? Changed32(a + 24, b + 24, t) : Changed32(a, b, t);
            const uint64_t m1 = half ? Changed32(a + 64, b + 64, t) >> 8 : Changed32(a + 48, b + 48, t);
            if constexpr (kStore)
              for (int k = 0; k < 3; ++k)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + 32 * k),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 32 * k)));
            count[2 * i] += __builtin_popcountll(PixelBits(m0) & kPixelBits);
            count[2 * i + 1] += __builtin_popcountll(PixelBits(m1) & kPixelBits);
          }
        }
        for (int32_t i = 0; i < 2 * n; ++i) motion |= count[i] > p.limit;
      }
      // A last whole group without a partner, and the last, partial group.
      const uint64_t cell_mask = uint64_t(0xFFFFFF) << (half ? 24 : 0) & 0x249249249249ull;
      for (int32_t g = pairs * 2; g < groups; ++g) {
        int32_t count = 0;
        for (int32_t y = y0; y < y1; ++y) {
          const size_t at = size_t(y) * row_bytes + size_t(g) * 48;
          const uint64_t bits = GroupChanged<3, 1, kStore>(pic + at, ref + at, T, half);
          count += __builtin_popcountll(bits & cell_mask);
        }
        motion |= count > p.limit;
      }
      motion |= PartialGroup<3, kStore>(pic, ref, W, y0, y1, half ? p.side : 0, p, T);
      done = y1;
    }
  }
  if (kStore && done < H)
    std::memcpy(ref + size_t(done) * row_bytes, pic + size_t(done) * row_bytes, size_t(H - done) * row_bytes);
  return motion;
}
const bool kHasAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
std::atomic<bool> g_avx2_allowed{true};
#endif

template <int B, bool kStore>
bool Compare(const uint8_t* pic, uint8_t* ref, int32_t W, int32_t H, int T) {
#if defined(__x86_64__) || defined(__i386__)
  if (B == 3 && W >= 640 && kHasAvx2 && g_avx2_allowed.load(std::memory_order_relaxed))
    return CompareAvx2<kStore>(pic, ref, W, H, T);
#endif
  return kHasPopcnt ? CompareHw<B, kStore>(pic, ref, W, H, T)
                    : CompareCells<B, false, kStore>(pic, ref, W, H, T);
}

// With every pixel changed, a block counts its clipped area.
bool AnyBlockOverWhenAllChanged(int32_t W, int32_t H) {
  const MotionPattern p = MotionPatternFor(W);
  for (int32_t y = 0; y < H; y += p.step)
    for (int half = 0; half < 2; ++half) {
      const int32_t off = half ? p.side : 0;
      if (y + off >= H) break;
      const int32_t rows = std::min(H, y + off + p.side) - (y + off);
      for (int32_t x = off; x < W; x += p.step)
        if (rows * (std::min(W, x + p.side) - x) > p.limit) return true;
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

bool AllowMotionAvx2(bool allowed) {
#if defined(__x86_64__) || defined(__i386__)
  g_avx2_allowed = allowed;
  return kHasAvx2;
#else
  return false;
#endif
}

namespace {

// MotionCompare's rules; the reference is replaced only when kStore. Sets
// *compared when the picture could be compared at all.
template <bool kStore>
int Run(const uint8_t* pixels, size_t pixels_len, uint8_t* reference, size_t reference_len, int32_t W,
        int32_t H, int32_t sensitivity, int B, bool* compared) {
  *compared = false;
  if (!pixels || !reference || W <= 0 || H <= 0 || (B != 1 && B != 3)) return 0;
  if (uint64_t(W) * uint64_t(H) * 3 > kMaxComparedBytes) return 0;
  const size_t bytes = size_t(W) * size_t(H) * size_t(B);
  if (bytes > pixels_len || bytes > reference_len) return 0;
  *compared = true;
  const int T = int(std::clamp<int64_t>(MotionThreshold(sensitivity), -1, 255));
  if (T < 0 || T > 254) {
    // Every pixel counts (T < 0) or none can (T >= 255): the answer depends
    // only on the block sizes. Blocks hold at most side x side pixels and the
    // limit is side x side / 2, so with T < 0 the first block decides unless
    // it is clipped small.
    const bool motion = T < 0 && AnyBlockOverWhenAllChanged(W, H);
    if (kStore) std::memcpy(reference, pixels, bytes);
    return motion ? 1 : 0;
  }
  const bool motion = B == 3 ? Compare<3, kStore>(pixels, reference, W, H, T)
                             : Compare<1, kStore>(pixels, reference, W, H, T);
  return motion ? 1 : 0;
}

}  // namespace

int MotionCompare(const uint8_t* pixels, size_t pixels_len, uint8_t* reference, size_t reference_len,
                  int32_t W, int32_t H, int32_t sensitivity, int B) {
  bool compared;
  return Run<true>(pixels, pixels_len, reference, reference_len, W, H, sensitivity, B, &compared);
}

int MotionCompareOnly(const uint8_t* pixels, size_t pixels_len, const uint8_t* reference,
                      size_t reference_len, int32_t W, int32_t H, int32_t sensitivity, int B,
                      bool* compared) {
  // Nothing is written through the reference without kStore.
  return Run<false>(pixels, pixels_len, const_cast<uint8_t*>(reference), reference_len, W, H, sensitivity, B,
                    compared);
}

}  // namespace session
