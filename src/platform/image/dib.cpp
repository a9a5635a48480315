/*
 * Keeps a bitmap's pixel buffer in step with the header, palette and dimensions that describe it.
 * Allocate checks the size and gets memory before it changes any of those fields, so a refused
 * request leaves the previous picture intact. Release returns to the empty state, and Swap
 * exchanges whole pictures without copying pixels.
 */
#include "platform/image/dib.h"

#include <utility>

namespace image {

const char* StatusText(Status s) {
  switch (s) {
    case Status::kOk:
      return "ok";
    case Status::kBadSize:
      return "bad image size";
    case Status::kNotJpeg:
      return "not a JPEG picture";
    case Status::kDecode:
      return "JPEG data could not be decoded";
    case Status::kEncode:
      return "JPEG encoding failed";
    case Status::kFile:
      return "file could not be written";
    case Status::kMismatch:
      return "images do not match";
  }
  return "unknown";
}

Status Dib::Allocate(int32_t width, int32_t height, uint16_t bits) {
  if (width <= 0 || height <= 0 || (bits != 8 && bits != 24)) return Status::kBadSize;
  uint64_t stride = DibStride(width, bits);
  // The product is taken in 64 bits, so a huge claimed size is refused here instead of wrapping to
  // a small one.
  if (stride * uint64_t(height) > kMaxBytes) return Status::kBadSize;
  size_t bytes = size_t(stride) * size_t(height);
  try {
    // The vector only grows, so it may be longer than the picture; size_bytes() gives the real
    // extent.
    if (pixels_.size() < bytes) pixels_.resize(bytes);
  } catch (const std::bad_alloc&) {
    return Status::kBadSize;
  }
  width_ = width;
  height_ = height;
  bits_ = bits;
  stride_ = uint32_t(stride);
  header_ = BITMAPINFOHEADER{};
  header_.biWidth = width;
  header_.biHeight = height;
  header_.biBitCount = bits;
  header_.biSizeImage = uint32_t(bytes);
  header_.biClrUsed = bits == 8 ? 256 : 0;
  if (bits == 8) SetGreyPalette();
  return Status::kOk;
}

void Dib::Release() {
  // Swapping with an empty temporary frees the memory, which clear() would keep as capacity.
  std::vector<uint8_t>().swap(pixels_);
  width_ = height_ = 0;
  bits_ = 0;
  stride_ = 0;
  header_ = BITMAPINFOHEADER{};
}

void Dib::SetGreyPalette() {
  for (int i = 0; i < 256; ++i) palette_[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
}

void Dib::Swap(Dib& o) noexcept {
  std::swap(header_, o.header_);
  std::swap(palette_, o.palette_);
  pixels_.swap(o.pixels_);
  std::swap(width_, o.width_);
  std::swap(height_, o.height_);
  std::swap(bits_, o.bits_);
  std::swap(stride_, o.stride_);
}

void CopyPalette(const Dib& source, Dib& target) {
  // palette() is null unless the image is 8-bit, so this test also guards the pointers below.
  if (source.bits() == 8 && target.bits() == 8) {
    const RGBQUAD* s = source.palette();
    RGBQUAD* t = target.palette();
    for (int i = 0; i < 256; ++i) t[i] = s[i];
  }
}

}  // namespace image
