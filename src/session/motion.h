// Motion comparison: samples square blocks of the picture in a fixed pattern
// against the reference (the previous picture), counts the pixels whose
// colour moved by more than the threshold that the sensitivity sets, and
// reports motion as soon as one block holds more changed pixels than its
// limit. Runs on the pipeline's thread only; allocates nothing.
#pragma once
#include <cstddef>
#include <cstdint>

namespace session {

struct MotionPattern {
  int32_t step, side, limit;
};
// The block pattern for a picture width: 640 and wider: step 16, side 8,
// limit 32; 320..639: 8, 4, 8; narrower: 4, 2, 2.
MotionPattern MotionPatternFor(int32_t width);
// Threshold T = 79 - 2 x sensitivity: a byte counts as changed when it moved
// by more than T.
int64_t MotionThreshold(int32_t sensitivity);

// Compares `pixels` (width x height, `bytes_per_pixel` 3 for colour or 1 for
// grey) with `reference`. Rows are width x bytes_per_pixel bytes one after
// another from the start of the buffer (a DIB's row padding is not skipped,
// as the comparison has always read them). A pixel counts when any of its
// bytes changed by more than T. Blocks reaching past the picture are clipped.
//
// Returns 1 for motion, 0 for none. Pictures of more than 640 x 480 pixels
// (width x height x 3 > 921600), or of no pixels, return 0 and leave the
// reference as it was; otherwise the reference always ends up holding the
// picture's width x height x bytes_per_pixel bytes. Never reads or writes
// beyond pixels_len or reference_len: a picture that does not fit either
// buffer is treated like an oversized one.
int MotionCompare(const uint8_t* pixels, size_t pixels_len, uint8_t* reference, size_t reference_len,
                  int32_t width, int32_t height, int32_t sensitivity, int bytes_per_pixel = 3);

// The same answer without touching the reference; `*compared` tells whether
// MotionCompare would have replaced it (false for the pictures it leaves the
// reference alone for). For a caller that takes the picture's own buffer as
// the next reference instead of copying it.
int MotionCompareOnly(const uint8_t* pixels, size_t pixels_len, const uint8_t* reference,
                      size_t reference_len, int32_t width, int32_t height, int32_t sensitivity,
                      int bytes_per_pixel, bool* compared);

// Whether the comparison may use its AVX2 code where the processor has it
// (default yes); tests switch it off to check the portable code on the same
// machine. Returns whether the processor has it.
bool AllowMotionAvx2(bool allowed);

}  // namespace session
