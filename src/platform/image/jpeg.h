// JPEG information, decoding and encoding (JFIF), through TurboJPEG; the
// usual camera picture (YCbCr 4:2:0) decodes through jpeg420.h instead, the
// same codec's row interface. Errors come back as image::Status. Codec
// handles are kept per thread and reused, so decoding a stream allocates no
// codec state per picture.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/dib.h"

namespace image {

struct JpegInfo {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bits = 0;  // 8 for a greyscale JPEG, 24 for every other colour space
};

// Reads the picture's size and kind from its header. kNotJpeg when the bytes
// hold no readable JPEG header.
Status ReadJpegInfo(const uint8_t* bytes, size_t len, JpegInfo* info);

// Decodes into `dib`, which must already be allocated with the JPEG's width,
// height and bits (kMismatch otherwise). Decodes straight into the bottom-up
// rows: BGR for 24 bits, grey levels for 8 bits. A picture whose data ends
// early decodes with its missing part filled by the codec (a warning, not a
// failure); data the codec cannot convert (e.g. CMYK to BGR) gives kDecode.
Status DecodeJpeg(const uint8_t* bytes, size_t len, Dib& dib);
// The same with the information already read by ReadJpegInfo from these
// bytes (saves parsing the header twice).
Status DecodeJpeg(const uint8_t* bytes, size_t len, const JpegInfo& info, Dib& dib);

// Encodes a JFIF picture at `quality` (1..100). 8-bit images are taken as
// grey levels. Colour is sampled 4:2:0.
Status EncodeJpeg(const Dib& dib, int quality, std::vector<uint8_t>* out);

// Pixels that live elsewhere (a picture a callback lends): rows `stride`
// bytes apart, stored bottom row first when `bottom_up`; 3 channels (B, G, R)
// or 1 (grey).
struct PixelView {
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0;
  size_t stride = 0;
  int channels = 3;
  bool bottom_up = true;
};

// Encodes such pixels at `quality`, colour sampled 4:2:0. `fast` trades a
// little precision in the transform for speed (a live stream's pictures).
Status EncodeJpeg(const PixelView& view, int quality, bool fast, std::vector<uint8_t>* out);

// Encodes, then replaces `path` with the result. An encoding failure leaves
// an existing file untouched.
Status SaveJpegFile(const std::string& path, const Dib& dib, int quality);

}  // namespace image
