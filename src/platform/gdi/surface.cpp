#include "platform/gdi/surface.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/gdi/font.h"
#include "platform/image/transform.h"

namespace gdi {
namespace {

static_assert(std::endian::native == std::endian::little, "four-byte pixel loads assume little-endian");

// Bottom-up DIB row of top-down surface row y.
const uint8_t* DibRow(const BITMAPINFOHEADER& bmi, const uint8_t* bits, int32_t y) {
  return bits + size_t(bmi.biHeight - 1 - y) * DibStride(bmi.biWidth, bmi.biBitCount);
}

// A DIB the copies can read: 8 bits with a palette, or 24 bits.
bool DibOk(const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, const void* bits) {
  if (!bits || bmi.biWidth <= 0 || bmi.biHeight <= 0) return false;
  if (bmi.biBitCount == 8) return palette != nullptr;
  return bmi.biBitCount == 24;
}

// ...of the surface's own size.
bool ShapeOk(const Surface& s, const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, const void* bits) {
  return !s.empty() && bmi.biWidth == s.width() && bmi.biHeight == s.height() && DibOk(bmi, palette, bits);
}

#if defined(__x86_64__) || defined(__i386__)
// Scaled 24-bit rows, four target pixels per turn: each pair of neighbouring
// target pixels comes out of one 16-byte load by one shuffle. The loads'
// offsets and the shuffles depend only on the columns, so they are worked
// out once per drawing and serve every row.
struct alignas(16) Quad {
  uint8_t ma[16], mb[16];  // shuffles to target pixels 0-1 and 2-3 (0x00RRGGBB)
  uint32_t a, b;           // byte offsets in the source row of the two loads
};

// Whether every quad has the same shuffles and its loads a fixed distance
// after the previous quad's (2:1 or 3:2 reductions, for instance): then the
// rows run with the shuffles held in registers.
bool UniformQuads(const Quad* q, int32_t n) {
  for (int32_t i = 1; i < n; ++i)
    if (std::memcmp(q[i].ma, q[0].ma, 32) != 0 || q[i].b - q[i].a != q[0].b - q[0].a ||
        q[i].a - q[i - 1].a != q[1].a - q[0].a)
      return false;
  return true;
}

// Quads for the leading target columns that can take them: both pixels of a
// pair within 16 bytes of the load, and no load past the row's `row_bytes`.
int32_t MakeQuads(const uint32_t* cols, int32_t n, uint32_t row_bytes, std::vector<Quad>& quads) {
  if (quads.size() < size_t(n / 4)) quads.resize(n / 4);
  int32_t q = 0;
  for (; 4 * q + 4 <= n; ++q) {
    const uint32_t* c = cols + 4 * q;
    if (c[1] - c[0] > 13 || c[3] - c[2] > 13 || c[0] + 16 > row_bytes || c[2] + 16 > row_bytes) break;
    Quad& d = quads[q];
    d.a = c[0];
    d.b = c[2];
    std::memset(d.ma, 0x80, 16);
    std::memset(d.mb, 0x80, 16);
    for (int i = 0; i < 3; ++i) {
      d.ma[i] = uint8_t(i);
      d.ma[4 + i] = uint8_t(c[1] - c[0] + i);
      d.mb[8 + i] = uint8_t(i);
      d.mb[12 + i] = uint8_t(c[3] - c[2] + i);
    }
  }
  return q;
}

__attribute__((target("ssse3"))) void QuadRowSsse3(const uint8_t* src, const Quad* quads, int32_t n,
                                                   bool uniform, uint32_t* dst) {
  if (uniform && n > 0) {
    const __m128i ma = _mm_load_si128(reinterpret_cast<const __m128i*>(quads[0].ma));
    const __m128i mb = _mm_load_si128(reinterpret_cast<const __m128i*>(quads[0].mb));
    const size_t step = n > 1 ? quads[1].a - quads[0].a : 0, gap = quads[0].b - quads[0].a;
    const uint8_t* sp = src + quads[0].a;
    for (int32_t q = 0; q < n; ++q, dst += 4, sp += step) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + gap));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                       _mm_or_si128(_mm_shuffle_epi8(a, ma), _mm_shuffle_epi8(b, mb)));
    }
    return;
  }
  for (int32_t q = 0; q < n; ++q, dst += 4) {
    const Quad& d = quads[q];
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + d.a));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + d.b));
    const __m128i ma = _mm_load_si128(reinterpret_cast<const __m128i*>(d.ma));
    const __m128i mb = _mm_load_si128(reinterpret_cast<const __m128i*>(d.mb));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_or_si128(_mm_shuffle_epi8(a, ma), _mm_shuffle_epi8(b, mb)));
  }
}
const bool kHasSsse3 = __builtin_cpu_supports("ssse3");
#endif

// What the column tables of StretchDIBits depend on.
struct ColumnKey {
  int32_t sw, dw, x0, left, right, bytes;
  bool operator==(const ColumnKey&) const = default;
};

// The surface pixel of the BGR bytes at p: byte by byte, or in one
// four-byte load with the fourth byte masked off where p[3] may be read.
uint32_t BgrPixel(const uint8_t* p) { return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
uint32_t BgrPixelWide(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v & 0xFFFFFF;
}

uint32_t PaletteToPixel(const RGBQUAD& q) {
  return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
}

bool IsGreyPalette(const RGBQUAD* p) {
  for (int i = 0; i < 256; ++i)
    if (p[i].rgbRed != i || p[i].rgbGreen != i || p[i].rgbBlue != i) return false;
  return true;
}

uint8_t NearestIndex(const RGBQUAD* p, uint32_t px) {
  int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  int best = 0, best_d = 1 << 30;
  for (int i = 0; i < 256 && best_d; ++i) {
    int dr = r - p[i].rgbRed, dg = g - p[i].rgbGreen, db = b - p[i].rgbBlue;
    int d = dr * dr + dg * dg + db * db;
    if (d < best_d) best = i, best_d = d;
  }
  return uint8_t(best);
}

}  // namespace

void Surface::ResetState() {
  bk_mode = OPAQUE;
  bk_color = RGB(255, 255, 255);
  text_color = RGB(0, 0, 0);
}

bool Surface::SizeOk(int32_t width, int32_t height) {
  return width > 0 && height > 0 && int64_t(width) * height <= (int64_t(1) << 26);
}

bool Surface::CreateUncleared(int32_t width, int32_t height) {
  ResetState();
  if (!SizeOk(width, height)) {
    width_ = height_ = 0;
    return false;
  }
  size_t n = size_t(width) * size_t(height);
  if (pixels_.size() < n) pixels_.resize(n);
  width_ = width;
  height_ = height;
  return true;
}

bool Surface::Create(int32_t width, int32_t height) {
  if (!CreateUncleared(width, height)) return false;
  std::fill_n(pixels_.begin(), size_t(width) * size_t(height), ToPixel(RGB(255, 255, 255)));
  return true;
}

RECT ClipToSurface(const Surface& s, const RECT& r) {
  RECT c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, s.width()),
         std::min(r.bottom, s.height())};
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

void FillRect(Surface& s, const RECT& r, COLORREF colour) {
  RECT c = ClipToSurface(s, r);
  const uint32_t px = ToPixel(colour);
  for (int32_t y = c.top; y < c.bottom; ++y) std::fill(s.row(y) + c.left, s.row(y) + c.right, px);
}

namespace {

// DIB pixels in `c` (top-down DIB coordinates, already clipped to the DIB and
// to the surface) to surface pixel (x - ox, y - oy), and back.
int DibToSurface(Surface& s, const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, const uint8_t* bits,
                 const RECT& c, int32_t ox, int32_t oy) {
  int rows = 0;
  for (int32_t y = c.top; y < c.bottom && c.left < c.right; ++y, ++rows) {
    const uint8_t* src = DibRow(bmi, bits, y);
    uint32_t* dst = s.row(y - oy) - ox;
    if (bmi.biBitCount == 24) {
      // Four-byte loads with the fourth byte masked off; the last pixel is
      // read byte by byte so that no load reaches past the row.
      int32_t x = c.left;
      for (; x + 1 < c.right; ++x) dst[x] = BgrPixelWide(src + size_t(x) * 3);
      dst[x] = BgrPixel(src + size_t(x) * 3);
    } else {
      for (int32_t x = c.left; x < c.right; ++x) dst[x] = PaletteToPixel(palette[src[x]]);
    }
  }
  return rows;
}

int SurfaceToDib(const Surface& s, const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, uint8_t* bits,
                 const RECT& c, int32_t ox, int32_t oy) {
  const bool grey = bmi.biBitCount == 8 && IsGreyPalette(palette);
  int rows = 0;
  for (int32_t y = c.top; y < c.bottom && c.left < c.right; ++y, ++rows) {
    uint8_t* dst = const_cast<uint8_t*>(DibRow(bmi, bits, y));
    const uint32_t* src = s.row(y - oy) - ox;
    if (bmi.biBitCount == 24) {
      // Four-byte stores, each fourth byte overwritten by the next pixel;
      // the last pixel is stored byte by byte, so nothing past it changes.
      int32_t x = c.left;
      for (; x + 1 < c.right; ++x) std::memcpy(dst + size_t(x) * 3, &src[x], 4);
      uint8_t* p = dst + size_t(x) * 3;
      p[0] = src[x] & 0xFF;
      p[1] = (src[x] >> 8) & 0xFF;
      p[2] = (src[x] >> 16) & 0xFF;
    } else if (grey) {
      for (int32_t x = c.left; x < c.right; ++x) {
        const uint32_t px = src[x];
        dst[x] = uint8_t((((px >> 16) & 0xFF) * 77 + ((px >> 8) & 0xFF) * 150 + (px & 0xFF) * 29 + 128) >> 8);
      }
    } else {
      for (int32_t x = c.left; x < c.right; ++x) dst[x] = NearestIndex(palette, src[x]);
    }
  }
  return rows;
}

// `area` clipped to the DIB and to the surface placed with its top-left
// corner at the area's.
RECT PartRect(const Surface& s, const BITMAPINFOHEADER& bmi, const RECT& area) {
  RECT c{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, bmi.biWidth),
         std::min(area.bottom, bmi.biHeight)};
  c.right = int32_t(std::min<int64_t>(c.right, int64_t(c.left) + s.width()));
  c.bottom = int32_t(std::min<int64_t>(c.bottom, int64_t(c.top) + s.height()));
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

}  // namespace

int SetDIBits(Surface& s, const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, const uint8_t* bits,
              const RECT* area) {
  if (!ShapeOk(s, bmi, palette, bits)) return 0;
  return DibToSurface(s, bmi, palette, bits,
                      ClipToSurface(s, area ? *area : RECT{0, 0, s.width(), s.height()}), 0, 0);
}

int GetDIBits(const Surface& s, const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, uint8_t* bits,
              const RECT* area) {
  if (!ShapeOk(s, bmi, palette, bits)) return 0;
  return SurfaceToDib(s, bmi, palette, bits,
                      ClipToSurface(s, area ? *area : RECT{0, 0, s.width(), s.height()}), 0, 0);
}

int SetDIBitsPart(Surface& s, const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, const uint8_t* bits,
                  const RECT& area) {
  if (s.empty() || !DibOk(bmi, palette, bits)) return 0;
  const RECT c = PartRect(s, bmi, area);
  return DibToSurface(s, bmi, palette, bits, c, c.left, c.top);
}

int GetDIBitsPart(const Surface& s, const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, uint8_t* bits,
                  const RECT& area) {
  if (s.empty() || !DibOk(bmi, palette, bits)) return 0;
  const RECT c = PartRect(s, bmi, area);
  return SurfaceToDib(s, bmi, palette, bits, c, c.left, c.top);
}

int StretchDIBits(Surface& s, int32_t x0, int32_t y0, int32_t dw, int32_t dh, const BITMAPINFOHEADER& bmi,
                  const RGBQUAD* palette, const uint8_t* bits) {
  if (dw <= 0 || dh <= 0 || !DibOk(bmi, palette, bits)) return 0;
  RECT c = ClipToSurface(s, RECT{x0, y0, int32_t(std::min<int64_t>(int64_t(x0) + dw, INT32_MAX)),
                                 int32_t(std::min<int64_t>(int64_t(y0) + dh, INT32_MAX))});
  const int32_t sw = bmi.biWidth, sh = bmi.biHeight;
  const int B = bmi.biBitCount / 8;
  // Source byte offset of each visible column (and the quads made from
  // them), kept per thread and worked out again only when the columns'
  // geometry changes: a picture stream draws every picture alike.
  thread_local std::vector<uint32_t> cols;
  thread_local ColumnKey made{};
  const int32_t vw = c.right - c.left;
  const ColumnKey key{sw, dw, x0, c.left, c.right, B};
  const bool again = !(key == made);
  if (again) {
    made = ColumnKey{};  // not valid until both tables are made
    if (cols.size() < size_t(std::max(vw, 0))) cols.resize(vw);
    for (int32_t x = 0; x < vw; ++x) cols[x] = uint32_t(image::NearestSource(c.left + x - x0, sw, dw)) * B;
  }
#if defined(__x86_64__) || defined(__i386__)
  thread_local std::vector<Quad> quads;
  thread_local int32_t nq = 0;
  thread_local bool uniform = false;
  if (again) {
    nq = B == 3 && kHasSsse3 ? MakeQuads(cols.data(), vw, uint32_t(sw) * 3, quads) : 0;
    uniform = UniformQuads(quads.data(), nq);
  }
#endif
  made = key;
  int rows = 0;
  for (int32_t y = c.top; y < c.bottom && vw > 0; ++y, ++rows) {
    const uint8_t* src = DibRow(bmi, bits, image::NearestSource(y - y0, sh, dh));
    uint32_t* dst = s.row(y) + c.left;
    if (B == 3) {
      // Four-byte loads (the fourth byte is masked off); the source's last
      // column is read byte by byte so no load reaches past its row.
      const uint32_t last = uint32_t(sw - 1) * 3;
      int32_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
      QuadRowSsse3(src, quads.data(), nq, uniform, dst);
      x = 4 * nq;
#endif
      for (; x < vw && cols[x] < last; ++x) dst[x] = BgrPixelWide(src + cols[x]);
      for (; x < vw; ++x) dst[x] = BgrPixel(src + cols[x]);
    } else {
      for (int32_t x = 0; x < vw; ++x) dst[x] = PaletteToPixel(palette[src[cols[x]]]);
    }
  }
  return rows;
}

int DrawText(Surface& s, std::string_view text, const RECT& r, uint32_t flags) {
  // Lines: one, or split at '\n' without DT_SINGLELINE.
  std::vector<std::string_view> lines;
  if (flags & DT_SINGLELINE) {
    lines.push_back(text);
  } else {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '\n') {
        std::string_view l = text.substr(start, i - start);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back(l);
        start = i + 1;
      }
    }
  }
  const int32_t total_h = int32_t(lines.size()) * kCellHeight;
  int32_t y = r.top;
  if (flags & DT_SINGLELINE) {
    if (flags & DT_VCENTER)
      y = r.top + (r.bottom - r.top - kCellHeight) / 2;
    else if (flags & DT_BOTTOM)
      y = r.bottom - kCellHeight;
  }
  // Clip: the rectangle, then the surface.
  const RECT clip = ClipToSurface(s, r);
  const uint32_t fg = ToPixel(s.text_color), bg = ToPixel(s.bk_color);
  const bool opaque = s.bk_mode != TRANSPARENT;
  for (std::string_view line : lines) {
    const int32_t w = int32_t(line.size()) * kCellWidth;
    const int32_t x = (flags & DT_CENTER) ? r.left + (r.right - r.left - w) / 2 : r.left;
    for (int32_t cy = 0; cy < kCellHeight; ++cy) {
      const int32_t py = y + cy;
      if (py < clip.top || py >= clip.bottom) continue;
      uint32_t* dst = s.row(py);
      const int gr = cy - kGlyphTop;
      for (size_t i = 0; i < line.size(); ++i) {
        const int32_t cx0 = x + int32_t(i) * kCellWidth;
        if (cx0 >= clip.right || cx0 + kCellWidth <= clip.left) continue;
        const uint8_t bitsrow = (gr >= 0 && gr < kGlyphHeight) ? Glyph(uint8_t(line[i]))[gr] : 0;
        // Bit cx of `ink`: cell column cx is a glyph pixel that is set.
        uint32_t ink = 0;
        for (int gx = 0; gx < kGlyphWidth; ++gx)
          if ((bitsrow >> (kGlyphWidth - 1 - gx)) & 1) ink |= 1u << (gx + kGlyphLeft);
        const int32_t from = std::max(cx0, clip.left) - cx0,
                      to = std::min(cx0 + kCellWidth, clip.right) - cx0;
        if (opaque) {
          for (int32_t cx = from; cx < to; ++cx) dst[cx0 + cx] = (ink >> cx) & 1 ? fg : bg;
        } else {
          for (int32_t cx = from; cx < to; ++cx)
            if ((ink >> cx) & 1) dst[cx0 + cx] = fg;
        }
      }
    }
    y += kCellHeight;
  }
  return total_h;
}

}  // namespace gdi
