// A camera-like moving scene for the benches: a lit gradient background, two
// moving objects and a little sensor noise, so the codecs see pictures that
// change as a camera's do.
#pragma once
#include <cstdint>
#include <functional>

namespace bench {

// Paints picture `index` of the scene, `width` x `height` 24-bit BGR, into the
// rows `row(y)` gives (y = 0 is the top row as seen). `noise` carries the
// noise generator from one picture to the next.
void PaintScene(int index, int width, int height, uint32_t& noise, const std::function<uint8_t*(int y)>& row);

}  // namespace bench
