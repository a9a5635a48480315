// The older 1856-byte block (TCPMode 2 cameras) converted into the image and
// back. After one conversion each way the values are in their canonical form:
// converting again must change nothing.
#include <algorithm>
#include <array>
#include <vector>

#include "check.h"
#include "codec/config_layout.h"
#include "codec/old_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> old(data, data + std::min(size, config::kOldBlockSize));
  old.resize(config::kOldBlockSize, 0);
  std::array<uint8_t, config::kImageSize> image{};
  for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7);  // what the image held before
  config::OldBlockToImage(old, image);
  config::ImageToOldBlock(image, old);
  std::array<uint8_t, config::kImageSize> again = image;
  config::OldBlockToImage(old, again);
  FUZZ_CHECK(again == image);
  return 0;
}
