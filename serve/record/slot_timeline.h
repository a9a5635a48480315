// The time line of an AVI segment: 30 slots a second, as the control's own
// recorder places its frames. A picture takes the slot of its time since the
// segment began, or the slot after the previous picture's when that one is
// taken, so a slow camera plays at its own speed (the player holds a frame
// over the empty slots) and no picture is ever dropped for sharing a slot.
#pragma once
#include <chrono>
#include <cstdint>

namespace record {

class SlotTimeline {
 public:
  static constexpr int kSlotsPerSecond = 30;

  int64_t Place(std::chrono::nanoseconds offset) {
    int64_t slot = offset.count() < 0 ? 0 : offset.count() * kSlotsPerSecond / 1000000000;
    if (last_ >= 0 && slot <= last_) slot = last_ + 1;
    last_ = slot;
    return slot;
  }

 private:
  int64_t last_ = -1;
};

}  // namespace record
