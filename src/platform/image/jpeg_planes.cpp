/*
 * Reads a JPEG's size and sampling, then decodes it into planes the caller provides.
 * ReadJpegLayout comes first: its plane sizes tell how much to allocate, and DecodeJpegPlanes
 * takes the same layout back. Both work through one TurboJPEG handle per thread.
 */
#include "platform/image/jpeg_planes.h"

#include <turbojpeg.h>

namespace image {
namespace {

struct Decoder {
  tjhandle h = tjInitDecompress();
  ~Decoder() {
    if (h) tjDestroy(h);
  }
};
// Created on the thread's first use and destroyed when the thread ends.
thread_local Decoder t_decoder;

Chroma ChromaOf(int subsamp) {
  switch (subsamp) {
    case TJSAMP_GRAY:
      return Chroma::kGrey;
    case TJSAMP_420:
      return Chroma::k420;
    case TJSAMP_422:
      return Chroma::k422;
    case TJSAMP_444:
      return Chroma::k444;
    default:
      return Chroma::kOther;
  }
}

}  // namespace

Status ReadJpegLayout(const uint8_t* bytes, size_t len, JpegLayout* layout) {
  if (!bytes || len == 0 || len > 0x7FFFFFFFu || !t_decoder.h) return Status::kNotJpeg;
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(t_decoder.h, bytes, static_cast<unsigned long>(len), &w, &h, &subsamp,
                          &colorspace) != 0 ||
      w <= 0 || h <= 0)
    return Status::kNotJpeg;
  layout->width = w;
  layout->height = h;
  // Sampling alone is not enough: a 4:4:4 picture stored as RGB has no YCbCr planes, so it becomes
  // kOther, which DecodeJpegPlanes refuses.
  layout->chroma = colorspace == TJCS_YCbCr || colorspace == TJCS_GRAY ? ChromaOf(subsamp) : Chroma::kOther;
  for (int i = 0; i < 3; ++i) {
    layout->plane_width[i] = i < layout->planes() ? tjPlaneWidth(i, w, subsamp) : 0;
    layout->plane_height[i] = i < layout->planes() ? tjPlaneHeight(i, h, subsamp) : 0;
  }
  return Status::kOk;
}

Status DecodeJpegPlanes(const uint8_t* bytes, size_t len, const JpegLayout& layout, uint8_t* const planes[3],
                        const int strides[3]) {
  if (layout.chroma == Chroma::kOther) return Status::kDecode;
  // All three entries are read, even for grey.
  unsigned char* dst[3] = {planes[0], planes[1], planes[2]};
  int rc = tjDecompressToYUVPlanes(t_decoder.h, bytes, static_cast<unsigned long>(len), dst, layout.width,
                                   const_cast<int*>(strides), layout.height, 0);
  if (rc != 0 && tjGetErrorCode(t_decoder.h) != TJERR_WARNING) return Status::kDecode;
  return Status::kOk;
}

}  // namespace image
