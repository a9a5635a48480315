// Switches for the benchmarks that weigh one stage of a Camera on its own.
// Not installed: no host has a use for them, so the public API has none.
#pragma once
#include "tavik/camera.h"

namespace tavik::internal {

// The stream benchmark's "reception alone" row: pictures are still
// received, counted and handed to OnPicture, but the picture pipeline
// (decode, stamp, drawing, motion, recording, snapshots) does not run on
// them. Any thread; takes effect from the next picture.
void SkipPicturePipeline(Camera& camera, bool skip);

}  // namespace tavik::internal
