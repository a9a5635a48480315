// Decoding of YCbCr 4:2:0 pictures (the usual camera picture) band by band
// through the codec's raw-row interface, each band's colours converted by
// Ycc420ToBgr while the band is still in the cache. Gives the bytes of the
// codec's ordinary decode; besides the picture itself nothing larger than
// two bands (some 30 KB at 640 pixels across) is written.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/image/dib.h"

namespace image {

// Decodes `bytes` into `dib` (allocated with the picture's size, 24 bits)
// when they hold a YCbCr 4:2:0 picture of that size, more than 4 pixels
// across, and the conversion is usable here: then returns true with the
// result in `status` (kOk, also for data that ends early, whose missing part
// the codec fills in; kDecode when the codec gives up). Returns false, having
// written nothing, for every other picture: the caller decodes it otherwise.
bool Decode420InBands(const uint8_t* bytes, size_t len, Dib& dib, Status* status);

}  // namespace image
