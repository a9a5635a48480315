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

// The planes a 4:2:0 picture of width x height decodes to, laid out with
// the room the conversion reads past each row's end. Kept and reused from
// picture to picture; grows only.
class Ycc420Planes {
 public:
  // Lays out (and if needed enlarges) the planes for a picture.
  void Prepare(int32_t width, int32_t height);

  // For the codec's raw-plane decode: Y, Cb, Cr and their row strides.
  uint8_t* plane(int i) { return planes_[i]; }
  int stride(int i) const { return strides_[i]; }

  // Converts the decoded planes into `pixels`: height rows of width BGR
  // pixels, stored bottom row first, `pixel_stride` bytes apart. Writes no
  // byte outside those rows' width x 3 bytes.
  void ToBgr(uint8_t* pixels, size_t pixel_stride) const;

 private:
  int32_t width_ = 0, height_ = 0;
  uint8_t* planes_[3] = {};
  int strides_[3] = {};
  std::vector<uint8_t> storage_;
  mutable std::vector<int16_t> sums_;  // column sums of one chroma row pair
};

// Whether the decoder may use Ycc420Planes (default yes where the processor
// has AVX2); tests switch it off to get the codec's own conversion of the
// same picture. Returns whether the processor has AVX2.
bool AllowYcc420Conversion(bool allowed);
bool Ycc420ConversionUsable();

}  // namespace image
