// Pixel surfaces standing in for device contexts and bitmaps: a memory
// device context with a compatible bitmap selected is one Surface. Pixels are
// 32-bit, 0x00RRGGBB (blue in the low byte, as a 32-bit DIB stores them),
// rows top-down. A surface carries the context's drawing state: background
// mode and colour, text colour (defaults: opaque, black text on white).
//
// Not thread-safe; window surfaces (window_surface.h) add the lock.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/image/bitmap_info.h"

namespace gdi {

using COLORREF = uint32_t;  // 0x00BBGGRR
constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
  return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16;
}
// The surface's pixel value of a COLORREF.
constexpr uint32_t ToPixel(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr uint32_t DT_CENTER = 1;
constexpr uint32_t DT_VCENTER = 4;
constexpr uint32_t DT_BOTTOM = 8;
constexpr uint32_t DT_SINGLELINE = 32;

struct RECT {
  int32_t left, top, right, bottom;
};

class Surface {
 public:
  Surface() = default;
  Surface(int32_t width, int32_t height) { Create(width, height); }

  // (Re)makes the bitmap at width x height, filled with white; keeps its
  // memory when no larger. False for a zero or negative size (the surface is
  // then empty). The drawing state returns to its defaults.
  bool Create(int32_t width, int32_t height);
  // As Create, but leaves the pixels unspecified (callers that overwrite what
  // they use, such as the date stamp).
  bool CreateUncleared(int32_t width, int32_t height);
  // Whether a surface of this size can be made (what Create* check first).
  static bool SizeOk(int32_t width, int32_t height);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool empty() const { return width_ == 0; }
  uint32_t* row(int32_t y) { return pixels_.data() + size_t(y) * size_t(width_); }
  const uint32_t* row(int32_t y) const { return pixels_.data() + size_t(y) * size_t(width_); }
  uint32_t pixel(int32_t x, int32_t y) const { return row(y)[x]; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }

  int bk_mode = OPAQUE;
  COLORREF bk_color = RGB(255, 255, 255);
  COLORREF text_color = RGB(0, 0, 0);

 private:
  void ResetState();
  std::vector<uint32_t> pixels_;
  int32_t width_ = 0, height_ = 0;
};

// The surface's rectangle clipped to `r`: empty when right <= left or
// bottom <= top.
RECT ClipToSurface(const Surface& s, const RECT& r);

// Fills r (clipped) with a solid colour.
void FillRect(Surface& s, const RECT& r, COLORREF colour);

// SetDIBits: copies a bottom-up DIB of 8 bits (with palette) or 24 bits into
// the surface. The DIB must have the surface's width and height. `area`
// (top-down surface coordinates, clipped) limits the copy to that part; null
// copies everything. Returns the number of rows copied, 0 when nothing was.
int SetDIBits(Surface& s, const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, const uint8_t* bits,
              const RECT* area = nullptr);
// GetDIBits: the reverse copy into a DIB of the same shape. For 8-bit DIBs
// each pixel becomes the nearest palette entry. Returns rows copied.
int GetDIBits(const Surface& s, const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, uint8_t* bits,
              const RECT* area = nullptr);

// The same for a part of a larger DIB: its `area` (top-down DIB
// coordinates, clipped to the DIB) goes to the surface's top-left corner and
// back, clipped to the surface. Returns the rows copied.
int SetDIBitsPart(Surface& s, const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, const uint8_t* bits,
                  const RECT& area);
int GetDIBitsPart(const Surface& s, const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, uint8_t* bits,
                  const RECT& area);

// StretchDIBits: draws the DIB scaled to dst_width x dst_height (nearest
// neighbour) with its top-left pixel at (x, y), clipped to the surface; only
// the visible pixels are computed. Returns the number of rows drawn.
int StretchDIBits(Surface& s, int32_t x, int32_t y, int32_t dst_width, int32_t dst_height,
                  const BITMAPINFOHEADER& bmi, const RGBQUAD* palette, const uint8_t* bits);

// DrawText with the built-in bitmap font (cells of kCellWidth x kCellHeight),
// in the surface's text colour, on its background colour when the mode is
// OPAQUE (each line's cells only). Flags: DT_CENTER centres each line across
// r; with DT_SINGLELINE the text is one line and DT_VCENTER / DT_BOTTOM
// place it vertically; without DT_SINGLELINE lines break at '\n' and start at
// the top of r. The text is clipped to r. Returns the height of the text.
int DrawText(Surface& s, std::string_view text, const RECT& r, uint32_t flags);

}  // namespace gdi
