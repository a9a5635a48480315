/*
 * Computes each pixel from its position, the picture index and a running noise value, so painting
 * the same indexes in the same order from the same seed repeats the pictures.
 */
#include "test_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bench {

void PaintScene(int index, int width, int height, uint32_t& noise,
                const std::function<uint8_t*(int y)>& row) {
  const int cx = (index * 4) % width, cy = 200 + int(60 * std::sin(index / 15.0));
  for (int y = 0; y < height; ++y) {
    uint8_t* line = row(y);
    for (int x = 0; x < width; ++x) {
      int b = 60 + x / 8, g = 80 + y / 6, r = 100 + (x + y) / 12;
      if (std::abs(x - cx) < 50 && std::abs(y - cy) < 40) b = 220, g = 40, r = 40;
      if (std::abs(x - (width - cx)) < 30 && std::abs(y - 350) < 60) b = 30, g = 200, r = 230;
      // A xorshift step: zero would stay zero, so the seed must not be 0.
      noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
      const int n = int(noise & 7) - 4;
      line[3 * x] = uint8_t(std::clamp(b + n, 0, 255));
      line[3 * x + 1] = uint8_t(std::clamp(g + n, 0, 255));
      line[3 * x + 2] = uint8_t(std::clamp(r + n, 0, 255));
    }
  }
}

}  // namespace bench
