// The marker walk that reads a recorded picture's size, on any bytes: never
// reads outside them, and takes every picture whose header the codec takes,
// with the same size and kind (it may take more: it does not look into the
// tables).
#include <cstddef>
#include <cstdint>

#include "check.h"
#include "platform/image/jpeg.h"
#include "platform/image/jpeg_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  image::JpegInfo walk, codec;
  const image::Status w = image::ReadJpegFrame(data, size, &walk);
  if (image::ReadJpegInfo(data, size, &codec) == image::Status::kOk) {
    FUZZ_CHECK(w == image::Status::kOk);
    FUZZ_CHECK(walk.width == codec.width && walk.height == codec.height && walk.bits == codec.bits);
  }
  return 0;
}
