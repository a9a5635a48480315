#include "platform/image/transform.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace image {
namespace {

static_assert(std::endian::native == std::endian::little, "pixel packing assumes little-endian");
// Transpose tiles of the plain code: kTileRows source rows by kTileCols
// pixels.
constexpr int kTileRows = 32, kTileCols = 64;

template <int B>
inline void CopyPixel(uint8_t* d, const uint8_t* s) {
  if constexpr (B == 1) {
    *d = *s;
  } else {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

// Quarter turns (optionally followed by the left-right mirror, which makes
// them a plain transpose or anti-transpose) as blocked transposes over the
// stored (bottom-up) rows. Source row r, column x goes to:
//   kCcw90:        target row x,       column H-1-r
//   kCcw270:       target row W-1-x,   column r
//   kCcw90Mirror:  target row x,       column r
//   kCcw270Mirror: target row W-1-x,   column H-1-r
enum Turn { kCcw90, kCcw270, kCcw90Mirror, kCcw270Mirror };

constexpr bool RowIsX(Turn t) { return t == kCcw90 || t == kCcw90Mirror; }
constexpr bool ColIsR(Turn t) { return t == kCcw270 || t == kCcw90Mirror; }

// Source column x, rows r0 .. r1-1 of a tile, pixel by pixel.
template <int B, Turn kTurn>
inline void TurnColumn(const Dib& s, Dib& t, int32_t x, int32_t r0, int32_t r1) {
  const int32_t W = s.width(), H = s.height();
  const size_t sstride = s.stride();
  uint8_t* drow = t.row(RowIsX(kTurn) ? x : W - 1 - x);
  const uint8_t* sp = s.row(r0) + size_t(x) * B;
  // Four-byte loads except in the last column, whose fourth byte may lie
  // past the buffer.
  const bool wide = B == 3 && x + 1 < W;
  for (int32_t r = r0; r < r1; ++r, sp += sstride) {
    uint8_t* dp = drow + size_t(ColIsR(kTurn) ? r : H - 1 - r) * B;
    if (wide) {
      uint32_t v;
      std::memcpy(&v, sp, 4);
      std::memcpy(dp, &v, 3);
    } else {
      CopyPixel<B>(dp, sp);
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Four source rows by four pixels at a time: each row's 12 bytes are spread
// to four 32-bit lanes, the 4 x 4 lanes transposed, and each column packed
// back into a 12-byte run of its target row (in falling order where the
// target column runs against r).
__attribute__((target("ssse3"))) inline void Store12(uint8_t* p, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  const uint32_t tail = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
  std::memcpy(p + 8, &tail, 4);
}

template <Turn kTurn>
__attribute__((target("ssse3"))) void QuarterTurn3Ssse3(const Dib& s, Dib& t) {
  const int32_t W = s.width(), H = s.height();
  const size_t sstride = s.stride();
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i pack = ColIsR(kTurn) ? _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)
                                     : _mm_setr_epi8(12, 13, 14, 8, 9, 10, 4, 5, 6, 0, 1, 2, -1, -1, -1, -1);
  // Four source columns at a time over the whole height: their four target
  // rows are each written once, front to back, and the source lines stay
  // cached from one group of columns to the next. (Measured in the pipeline:
  // well ahead of square tiles, whose target rows get written in pieces far
  // apart in time.)
  const int32_t rq = H / 4 * 4;
  int32_t x = 0;
  // The 16-byte loads of a group must stay inside the row.
  for (; x + 4 <= W && size_t(x) * 3 + 16 <= sstride; x += 4) {
    // Target rows of source columns x .. x+3: consecutive rows, rising or
    // falling with x.
    const ptrdiff_t tstride = RowIsX(kTurn) ? ptrdiff_t(t.stride()) : -ptrdiff_t(t.stride());
    uint8_t* d0 = t.row(RowIsX(kTurn) ? x : W - 1 - x);
    const uint8_t* sp = s.row(0) + size_t(x) * 3;
    for (int32_t r = 0; r < rq; r += 4, sp += 4 * sstride) {
      const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sp)), spread);
      const __m128i b =
          _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + sstride)), spread);
      const __m128i c =
          _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + 2 * sstride)), spread);
      const __m128i d =
          _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + 3 * sstride)), spread);
      const __m128i ab_lo = _mm_unpacklo_epi32(a, b), cd_lo = _mm_unpacklo_epi32(c, d);
      const __m128i ab_hi = _mm_unpackhi_epi32(a, b), cd_hi = _mm_unpackhi_epi32(c, d);
      uint8_t* dp = d0 + size_t(ColIsR(kTurn) ? r : H - 1 - (r + 3)) * 3;
      Store12(dp, _mm_shuffle_epi8(_mm_unpacklo_epi64(ab_lo, cd_lo), pack));
      Store12(dp + tstride, _mm_shuffle_epi8(_mm_unpackhi_epi64(ab_lo, cd_lo), pack));
      Store12(dp + 2 * tstride, _mm_shuffle_epi8(_mm_unpacklo_epi64(ab_hi, cd_hi), pack));
      Store12(dp + 3 * tstride, _mm_shuffle_epi8(_mm_unpackhi_epi64(ab_hi, cd_hi), pack));
    }
    for (int k = 0; k < 4; ++k) TurnColumn<3, kTurn>(s, t, x + k, rq, H);
  }
  for (; x < W; ++x) TurnColumn<3, kTurn>(s, t, x, 0, H);
}
const bool kHasSsse3 = __builtin_cpu_supports("ssse3");
#endif

template <int B, Turn kTurn>
void QuarterTurn(const Dib& s, Dib& t) {
#if defined(__x86_64__) || defined(__i386__)
  if constexpr (B == 3) {
    if (kHasSsse3) return QuarterTurn3Ssse3<kTurn>(s, t);
  }
#endif
  const int32_t W = s.width(), H = s.height();
  const size_t sstride = s.stride();
  for (int32_t r0 = 0; r0 < H; r0 += kTileRows) {
    const int32_t r1 = std::min(H, r0 + kTileRows);
    for (int32_t x0 = 0; x0 < W; x0 += kTileCols) {
      const int32_t x1 = std::min(W, x0 + kTileCols);
      for (int32_t x = x0; x < x1; ++x) {
        int32_t r = r0;
        if constexpr (B == 3) {
          // Four source rows at a time: their pixels are neighbours in the
          // target row, written as one 12-byte run (two stores).
          uint8_t* drow = t.row(RowIsX(kTurn) ? x : W - 1 - x);
          const uint8_t* sp = s.row(r0) + size_t(x) * B;
          for (; x + 1 < W && r + 4 <= r1; r += 4, sp += 4 * sstride) {
            uint32_t a, b, c, d;  // rows r .. r+3
            std::memcpy(&a, sp, 4);
            std::memcpy(&b, sp + sstride, 4);
            std::memcpy(&c, sp + 2 * sstride, 4);
            std::memcpy(&d, sp + 3 * sstride, 4);
            if constexpr (!ColIsR(kTurn)) {  // addresses fall as r rises
              std::swap(a, d);
              std::swap(b, c);
            }
            const uint64_t lo = uint64_t(a & 0xFFFFFF) | uint64_t(b & 0xFFFFFF) << 24 | uint64_t(c) << 48;
            const uint32_t hi = ((c >> 16) & 0xFF) | d << 8;
            uint8_t* dp = drow + size_t(ColIsR(kTurn) ? r : H - 1 - (r + 3)) * 3;
            std::memcpy(dp, &lo, 8);
            std::memcpy(dp + 8, &hi, 4);
          }
        }
        TurnColumn<B, kTurn>(s, t, x, r, r1);
      }
    }
  }
}

template <int B>
void HalfTurn(const Dib& s, Dib& t) {
  const int32_t W = s.width(), H = s.height();
  for (int32_t r = 0; r < H; ++r) {
    const uint8_t* sp = s.row(r);
    uint8_t* dp = t.row(H - 1 - r) + size_t(W - 1) * B;
    for (int32_t x = 0; x < W; ++x, sp += B, dp -= B) CopyPixel<B>(dp, sp);
  }
}

// Any angle: inverse mapping of each target pixel to the source, in
// top-down coordinates with y up for the maths, stepping in 32.32 fixed point
// along each row.
template <int B>
void FreeTurn(double degrees, const Dib& s, Dib& t) {
  const double rad = degrees * M_PI / 180.0;
  const double c = std::cos(rad), sn = std::sin(rad);
  const int32_t Ws = s.width(), Hs = s.height(), Wt = t.width(), Ht = t.height();
  constexpr double kOne = 4294967296.0;
  for (int32_t ty = 0; ty < Ht; ++ty) {
    const double v1 = Ht / 2.0 - (ty + 0.5);
    const double u1 = 0.5 - Wt / 2.0;
    // Source position (top-down x, y) of the first target pixel of the row.
    double sx = (u1 * c + v1 * sn) + Ws / 2.0;
    double sy = Hs / 2.0 - (-u1 * sn + v1 * c);
    int64_t fx = int64_t(std::floor(sx * kOne)), fy = int64_t(std::floor(sy * kOne));
    const int64_t dx = int64_t(c * kOne), dy = int64_t(sn * kOne);
    uint8_t* dp = t.top_row(ty);
    for (int32_t tx = 0; tx < Wt; ++tx, fx += dx, fy += dy, dp += B) {
      int64_t ix = fx >> 32, iy = fy >> 32;
      if (ix >= 0 && ix < Ws && iy >= 0 && iy < Hs) {
        CopyPixel<B>(dp, s.top_row(int32_t(iy)) + size_t(ix) * B);
      } else {
        std::memset(dp, kRotateFill, B);
      }
    }
  }
}

// Whether the turn was made with the mirror folded in.
template <int B>
bool RotateB(int32_t a, int32_t angle, const Dib& s, Dib& t, bool mirror) {
  const bool same = t.width() == s.width() && t.height() == s.height();
  const bool swapped = t.width() == s.height() && t.height() == s.width();
  if (a == 90 && swapped) {
    mirror ? QuarterTurn<B, kCcw90Mirror>(s, t) : QuarterTurn<B, kCcw90>(s, t);
    return mirror;
  }
  if (a == 270 && swapped) {
    mirror ? QuarterTurn<B, kCcw270Mirror>(s, t) : QuarterTurn<B, kCcw270>(s, t);
    return mirror;
  }
  if (a == 180 && same) {
    if (mirror) {  // upside down only: whole rows in reverse order
      for (int32_t r = 0; r < s.height(); ++r)
        std::memcpy(t.row(s.height() - 1 - r), s.row(r), size_t(s.width()) * B);
      return true;
    }
    HalfTurn<B>(s, t);
  } else if (a == 0 && same) {
    for (int32_t r = 0; r < s.height(); ++r) std::memcpy(t.row(r), s.row(r), size_t(s.width()) * B);
  } else {
    FreeTurn<B>(angle % 360, s, t);
  }
  return false;
}

}  // namespace

void RotationTargetSize(int32_t angle, int32_t width, int32_t height, int32_t* tw, int32_t* th) {
  if (angle == 90 || angle == 270) {
    *tw = height;
    *th = width;
  } else if (angle == 180) {
    *tw = width;
    *th = height;
  } else {
    *tw = width;
    *th = width;
  }
}

Status RotateMirror(int32_t angle, bool mirror, const Dib& s, Dib& t) {
  if (s.empty() || t.empty() || s.bits() != t.bits()) return Status::kMismatch;
  const int32_t a = ((angle % 360) + 360) % 360;
  const bool folded = s.bits() == 8 ? RotateB<1>(a, angle, s, t, mirror) : RotateB<3>(a, angle, s, t, mirror);
  if (mirror && !folded) Mirror(t);
  return Status::kOk;
}

Status Rotate(int32_t angle, const Dib& s, Dib& t) { return RotateMirror(angle, false, s, t); }

void Mirror(Dib& d) {
  const int B = d.bytes_per_pixel();
  const int32_t W = d.width();
  for (int32_t r = 0; r < d.height(); ++r) {
    uint8_t* lo = d.row(r);
    uint8_t* hi = lo + size_t(W - 1) * B;
    if (B == 1) {
      for (; lo < hi; ++lo, --hi) std::swap(*lo, *hi);
    } else {
      for (; lo < hi; lo += 3, hi -= 3) {
        std::swap(lo[0], hi[0]);
        std::swap(lo[1], hi[1]);
        std::swap(lo[2], hi[2]);
      }
    }
  }
}

Status Resize(const Dib& s, Dib& t) {
  if (s.empty() || t.empty() || s.bits() != t.bits()) return Status::kMismatch;
  const int B = s.bytes_per_pixel();
  const int32_t Ws = s.width(), Hs = s.height(), Wt = t.width(), Ht = t.height();
  // Column offsets, kept per thread: grows to the widest target, then reused.
  thread_local std::vector<uint32_t> cols;
  if (cols.size() < size_t(Wt)) cols.resize(Wt);
  for (int32_t x = 0; x < Wt; ++x) cols[x] = uint32_t(NearestSource(x, Ws, Wt)) * B;
  int32_t prev_sy = -1;
  const uint8_t* prev_row = nullptr;
  for (int32_t ty = 0; ty < Ht; ++ty) {
    const int32_t sy = NearestSource(ty, Hs, Ht);
    uint8_t* dp = t.top_row(ty);
    if (sy == prev_sy) {
      std::memcpy(dp, prev_row, size_t(Wt) * B);
      continue;
    }
    const uint8_t* sp = s.top_row(sy);
    if (B == 1) {
      for (int32_t x = 0; x < Wt; ++x) dp[x] = sp[cols[x]];
    } else {
      for (int32_t x = 0; x < Wt; ++x) CopyPixel<3>(dp + size_t(x) * 3, sp + cols[x]);
    }
    prev_sy = sy;
    prev_row = dp;
  }
  return Status::kOk;
}

void TurnAndMirror(int32_t angle, bool mirror, Dib& pic, Dib& scratch) {
  // A turn by a multiple of 90 degrees takes the mirror into the same pass;
  // otherwise the mirror works in place afterwards.
  bool mirrored = false;
  if (angle != 0) {
    int32_t tw, th;
    RotationTargetSize(angle, pic.width(), pic.height(), &tw, &th);
    if (scratch.Allocate(tw, th, pic.bits()) == Status::kOk &&
        RotateMirror(angle, mirror, pic, scratch) == Status::kOk) {
      CopyPalette(pic, scratch);
      pic.Swap(scratch);
      mirrored = mirror;
    }
  }
  if (mirror && !mirrored) Mirror(pic);
}

}  // namespace image
