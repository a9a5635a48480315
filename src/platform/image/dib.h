// image::Dib, a device-independent bitmap as the imaging layer keeps it: a
// BITMAPINFOHEADER, a 256-entry palette for 8-bit pictures (grey by
// default), and pixel rows stored bottom row first, each padded to 4 bytes.
// 24-bit pixels are blue, green, red.
//
// A Dib is a reusable buffer: Allocate keeps its memory when the new picture
// is no larger, so a pipeline that reuses its Dibs allocates nothing per
// picture. Not thread-safe; one owner at a time.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/bitmap_info.h"

namespace image {

// Outcome of an imaging operation; kOk is zero, so "non-zero is failure" as
// the pipeline expects.
enum class Status : int {
  kOk = 0,
  kBadSize,   // zero/negative size, unsupported bits, or larger than kMaxBytes
  kNotJpeg,   // no readable JPEG header
  kDecode,    // the JPEG header was read but its data could not be decoded
  kEncode,    // encoding failed
  kFile,      // the file could not be written
  kMismatch,  // images of different bits per pixel or sizes where they must agree
};
const char* StatusText(Status s);

class Dib {
 public:
  // Largest pixel block we allocate: guards against a JPEG header that claims
  // a huge picture in a few bytes.
  static constexpr size_t kMaxBytes = size_t(64) << 20;

  Dib() = default;

  // Makes an image of width x height at 8 or 24 bits per pixel. Fails
  // (kBadSize) for a zero or negative size, other bit depths, or more than
  // kMaxBytes of pixels. The pixel contents are unspecified (old bytes stay);
  // 8-bit images get the grey palette.
  Status Allocate(int32_t width, int32_t height, uint16_t bits);
  void Release();  // frees the memory; the image becomes empty

  bool empty() const { return width_ == 0; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint16_t bits() const { return bits_; }
  int bytes_per_pixel() const { return bits_ / 8; }
  uint32_t stride() const { return stride_; }
  size_t size_bytes() const { return size_t(stride_) * size_t(height_); }

  const BITMAPINFOHEADER& header() const { return header_; }
  // The palette for 8-bit images, nullptr otherwise.
  const RGBQUAD* palette() const { return bits_ == 8 ? palette_.data() : nullptr; }
  RGBQUAD* palette() { return bits_ == 8 ? palette_.data() : nullptr; }
  void SetGreyPalette();

  uint8_t* pixels() { return pixels_.data(); }
  const uint8_t* pixels() const { return pixels_.data(); }
  // Stored row r, 0 being the bottom row of the picture.
  uint8_t* row(int32_t r) { return pixels_.data() + size_t(r) * stride_; }
  const uint8_t* row(int32_t r) const { return pixels_.data() + size_t(r) * stride_; }
  // Row y counted from the top of the picture.
  uint8_t* top_row(int32_t y) { return row(height_ - 1 - y); }
  const uint8_t* top_row(int32_t y) const { return row(height_ - 1 - y); }

  void Swap(Dib& other) noexcept;
  // Exchanges the pixel storage with `storage`, which must hold at least
  // size_bytes(); the pixels become those bytes. For handing a picture's
  // buffer on without copying it.
  void SwapPixels(std::vector<uint8_t>& storage) noexcept { pixels_.swap(storage); }

 private:
  BITMAPINFOHEADER header_{};
  std::array<RGBQUAD, 256> palette_{};
  std::vector<uint8_t> pixels_;
  int32_t width_ = 0, height_ = 0;
  uint16_t bits_ = 0;
  uint32_t stride_ = 0;
};

// Copies the source's palette into the target (both 8-bit; otherwise nothing).
void CopyPalette(const Dib& source, Dib& target);

}  // namespace image
