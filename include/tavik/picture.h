// The pictures a playing Camera hands to its callbacks.
//
// Lifetime: the spans point into the Camera's own buffers and are valid only
// during the callback; copy what you keep.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavik {

// One picture as the camera sent it: its JPEG data, from the start-of-image
// marker through the end-of-image marker (the stream's part boundary that
// follows it is not included).
struct Picture {
  std::span<const uint8_t> jpeg;
  uint64_t sequence = 0;  // 1 for the first picture of a Camera, counting on across plays
  std::chrono::steady_clock::time_point arrived;
};

// One picture as the control shows it: decoded, rotated, mirrored and
// date-stamped, before it is scaled to the preview size. Rows are stored as
// a device-independent bitmap: bottom row first, each row padded to a
// multiple of 4 bytes. Pixels are B, G, R bytes (channels 3), or one grey
// byte (channels 1) for greyscale pictures.
struct Frame {
  int width = 0;
  int height = 0;
  int channels = 3;
  size_t stride = 0;                // bytes from one stored row to the next
  std::span<const uint8_t> pixels;  // height * stride bytes
  uint64_t sequence = 0;            // the Picture's sequence it was made from

  // Row y counted from the top of the picture (0 <= y < height).
  std::span<const uint8_t> row(int y) const {
    return pixels.subspan(size_t(height - 1 - y) * stride, size_t(width) * size_t(channels));
  }
};

}  // namespace tavik
