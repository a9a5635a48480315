// Decoding a JPEG to its YCbCr planes as the picture holds them, with no
// colour conversion and no upsampling: what a video encoder takes. Through
// TurboJPEG, with the thread's decoder handle reused.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/dib.h"

namespace image {

enum class Chroma { kGrey, k420, k422, k444, kOther };

struct JpegLayout {
  int32_t width = 0;
  int32_t height = 0;
  Chroma chroma = Chroma::kOther;
  int32_t plane_width[3] = {};  // bytes across each plane (1 plane for grey)
  int32_t plane_height[3] = {};
  int planes() const { return chroma == Chroma::kGrey ? 1 : 3; }
};

// Reads the picture's size and sampling. kNotJpeg when there is no readable
// header.
Status ReadJpegLayout(const uint8_t* bytes, size_t len, JpegLayout* layout);

// Decodes into `planes` (layout.planes() of them, each at least
// plane_width x plane_height bytes at its stride). A picture whose data ends
// early decodes with its missing part filled (a warning, not a failure).
Status DecodeJpegPlanes(const uint8_t* bytes, size_t len, const JpegLayout& layout, uint8_t* const planes[3],
                        const int strides[3]);

}  // namespace image
