// Colour conversion of decoded 4:2:0 YCbCr planes to bottom-up BGR rows,
// giving exactly the bytes of the codec's own accurate path: "fancy"
// (triangle-filter) upsampling of both chroma planes with the codec's
// rounding, then the JFIF YCbCr-to-RGB conversion in its 16-bit fixed point.
// The codec does this in two passes through whole-row buffers; this does it
// in one pass over each pair of rows, in registers, which takes a large part
// of the decode's cost away. Used by the JPEG decoder only, for pictures
// wider than 4 pixels (narrower ones the codec upsamples by repetition), and
// only with AVX2 (elsewhere the decoder keeps the codec's conversion).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace image {

// Converts a picture's rows chroma row by chroma row, as the decoder hands
// them over; each chroma row gives two picture rows (one for the last row of
// an odd height).
class Ycc420ToBgr {
 public:
  // Bytes each Y row and each chroma row must be readable for (the
  // conversion reads whole groups past the picture's width).
  static int32_t YRowBytes(int32_t width);
  static int32_t ChromaRowBytes(int32_t width);

  // A picture of width x height pixels (width > 4) into `pixels`: height rows
  // of width BGR pixels, bottom row first, `stride` bytes apart. Writes no
  // byte outside those rows' width x 3 bytes.
  void Start(int32_t width, int32_t height, uint8_t* pixels, size_t stride);

  // Chroma row `cy` (0 .. (height + 1) / 2 - 1): cb[1] and cr[1] are the row,
  // [0] the row above and [2] the row below (the row itself at the picture's
  // top and bottom, as the codec repeats it); y0 and y1 the picture rows
  // 2 cy and 2 cy + 1 (y1 unused when that is past the last row).
  void Rows(int32_t cy, const uint8_t* y0, const uint8_t* y1, const uint8_t* const cb[3],
            const uint8_t* const cr[3]);

 private:
  int32_t width_ = 0, height_ = 0;
  uint8_t* pixels_ = nullptr;
  size_t stride_ = 0;
  std::vector<int16_t> sums_;  // column sums of one chroma row, four ways
};

// Whether the decoder may convert 4:2:0 colours itself (default yes where
// the processor has AVX2); tests switch it off to get the codec's own
// conversion of the same picture. Returns whether the processor has AVX2.
bool AllowYcc420Conversion(bool allowed);
bool Ycc420ConversionUsable();

}  // namespace image
