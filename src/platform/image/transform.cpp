#include "platform/image/transform.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace image {
namespace {

constexpr int kTile = 32;  // pixels per side of a transpose tile (fits L1 at 3 bytes a pixel)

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

// Quarter turns as blocked transposes over stored (bottom-up) rows.
// 90 ccw:  target row x, column H-1-r  <- source row r, column x.
// 270 ccw: target row W-1-x, column r  <- source row r, column x.
template <int B, bool kCcw90>
void QuarterTurn(const Dib& s, Dib& t) {
  const int32_t W = s.width(), H = s.height();
  for (int32_t r0 = 0; r0 < H; r0 += kTile) {
    const int32_t r1 = std::min(H, r0 + kTile);
    for (int32_t x0 = 0; x0 < W; x0 += kTile) {
      const int32_t x1 = std::min(W, x0 + kTile);
      for (int32_t x = x0; x < x1; ++x) {
        uint8_t* drow = kCcw90 ? t.row(x) : t.row(W - 1 - x);
        const uint8_t* sp = s.row(r0) + size_t(x) * B;
        for (int32_t r = r0; r < r1; ++r, sp += s.stride()) {
          int32_t col = kCcw90 ? H - 1 - r : r;
          CopyPixel<B>(drow + size_t(col) * B, sp);
        }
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

template <int B>
Status RotateB(int32_t a, int32_t angle, const Dib& s, Dib& t) {
  const bool same = t.width() == s.width() && t.height() == s.height();
  const bool swapped = t.width() == s.height() && t.height() == s.width();
  if (a == 90 && swapped) {
    QuarterTurn<B, true>(s, t);
  } else if (a == 270 && swapped) {
    QuarterTurn<B, false>(s, t);
  } else if (a == 180 && same) {
    HalfTurn<B>(s, t);
  } else if (a == 0 && same) {
    for (int32_t r = 0; r < s.height(); ++r) std::memcpy(t.row(r), s.row(r), size_t(s.width()) * B);
  } else {
    FreeTurn<B>(angle % 360, s, t);
  }
  return Status::kOk;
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

Status Rotate(int32_t angle, const Dib& s, Dib& t) {
  if (s.empty() || t.empty() || s.bits() != t.bits()) return Status::kMismatch;
  const int32_t a = ((angle % 360) + 360) % 360;
  return s.bits() == 8 ? RotateB<1>(a, angle, s, t) : RotateB<3>(a, angle, s, t);
}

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

}  // namespace image
