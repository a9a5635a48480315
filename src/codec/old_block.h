// Conversion between the older 1856-byte block (TCPMode 2 cameras) and the
// image of the current layout, for the fields the two share.
#pragma once
#include "codec/block_codec.h"

namespace config {

// Reading: copies SysName, SysLocation, SysAdminID and SysAdminPassword byte
// for byte, SysIPAssignment from the low 16 bits at offset 187, and each
// dotted address text (up to its first zero byte) through ParseDotted, whose
// failure leaves the bytes it did not reach as they were. Fields the older
// block lacks keep what the image held. `old_block` holds kOldBlockSize bytes,
// `image` kImageSize.
void OldBlockToImage(ConstBytes old_block, Bytes image);

// Writing: the same four texts back, SysIPAssignment as a 32-bit number (high
// half zero), each address as "%u.%u.%u.%u" with its terminating zero at the
// start of its 16-byte field. Everything else in `old_block` stays.
void ImageToOldBlock(ConstBytes image, Bytes old_block);

}  // namespace config
