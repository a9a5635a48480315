// A JPEG's size and kind read by walking its markers up to the first scan,
// without the codec: for pictures whose bytes are kept as they came (a
// recording of the camera's own JPEGs), where the codec's header read, which
// also builds every table, costs more than the rest of storing the picture.
//
// It refuses what the codec's header read refuses for the markers' order
// and lengths, the frame (precision 8, size 1..65500, 1, 3 or 4 components,
// sampling factors 1..4) and the scan's components, but does not look into
// the quantisation and Huffman tables, or at sampling factors the codec's
// helpers would not name.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/jpeg.h"

namespace image {

// kNotJpeg when the bytes do not begin with a whole, readable JPEG header.
Status ReadJpegFrame(const uint8_t* bytes, size_t len, JpegInfo* info);

}  // namespace image
