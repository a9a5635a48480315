// Geometric operations on Dibs: rotation by any angle (counter-clockwise),
// left-right mirror, nearest-neighbour resize. Each is one pass over the
// target; none allocates pixel memory (the caller provides the target).
#pragma once
#include <cstdint>

#include "platform/image/dib.h"

namespace image {

// Target size the pipeline allocates for a rotation by `angle` degrees of a
// width x height picture: height x width for 90 and 270, width x height for
// 180, width x width for every other angle.
void RotationTargetSize(int32_t angle, int32_t width, int32_t height, int32_t* target_width,
                        int32_t* target_height);

// Pixel value that fills the target where no source pixel lands (rotations by
// angles that are not multiples of 90): black, or grey level 0.
constexpr uint8_t kRotateFill = 0;

// Turns `source` counter-clockwise by `angle` degrees into `target` (already
// allocated, same bits per pixel; kMismatch otherwise). 90 turns the top edge
// to the left side, 270 to the right side, 180 turns the picture upside down
// and left to right. Multiples of 90 into a target of the matching size are
// exact pixel moves; any other case rotates about the centres of the two
// images (the source's centre lands on the target's centre), samples the
// nearest source pixel and fills the rest with kRotateFill.
Status Rotate(int32_t angle, const Dib& source, Dib& target);

// Rotate, then mirror the result left to right: one pass for multiples of 90
// degrees (the same pixels as Rotate followed by Mirror).
Status RotateMirror(int32_t angle, bool mirror, const Dib& source, Dib& target);

// Mirrors the image left to right, in place.
void Mirror(Dib& dib);

// The picture pipeline's turn and mirror of `picture`, in place: turned by
// `angle` (RotationTargetSize) through `scratch`, which then holds the old
// pixels, and mirrored. A turn whose target cannot be made leaves the
// picture unturned; the mirror is applied all the same.
void TurnAndMirror(int32_t angle, bool mirror, Dib& picture, Dib& scratch);

// Scales `source` to `target`'s size by repeating or dropping pixels. Same
// bits per pixel required (kMismatch otherwise).
Status Resize(const Dib& source, Dib& target);

// The source index that target index t (of dst_n) takes under the nearest-
// neighbour mapping from src_n; shared by every scaler so that all agree.
inline int32_t NearestSource(int32_t t, int32_t src_n, int32_t dst_n) {
  return int32_t(int64_t(t) * src_n / dst_n);
}

}  // namespace image
