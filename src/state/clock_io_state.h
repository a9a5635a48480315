// The camera's clock and I/O as last reported, by the picture stream's Date
// lines or by the real-time data calls. Written by either thread, read by the
// host at any time.
#pragma once
#include <atomic>
#include <cstdint>

#include "state/fixed_text.h"

namespace session {

struct ClockIo {
  std::atomic<int32_t> Second{0}, Minute{0}, Hour{0}, Date{0}, Month{0}, Day{0}, Year{0};
  std::atomic<int32_t> IOIn1{0}, IOIn2{0}, IOOut1{0}, IOOut2{0}, EmailImage{0};
  std::atomic<int32_t> ImageUpload{0};
  FixedText<260> TimeString;
};

}  // namespace session
