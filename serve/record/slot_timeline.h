// The time line of a segment: 30 slots a second, as the control's own
// recorder places its frames, and by the same rule (session::RecordingSlot):
// a picture takes the slot of its time since the segment began, or the next
// one; a picture that finds both taken is left out. A slow camera plays at
// its own speed (players hold a frame over the empty slots); a fast one
// keeps the first picture of each slot, and its file lasts as long as the
// camera was recorded.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

#include "session/recording_slot.h"

namespace record {

class SlotTimeline {
 public:
  static constexpr int kSlotsPerSecond = 30;
  static constexpr std::chrono::nanoseconds kSlot{1000000000 / kSlotsPerSecond};

  // The slot of a picture at `offset` from the segment's start; empty when
  // it is left out. Take it once the picture is in the file.
  std::optional<int64_t> Slot(std::chrono::nanoseconds offset) const {
    const int64_t arrival = offset.count() < 0 ? 0 : offset.count() * kSlotsPerSecond / 1000000000;
    return session::RecordingSlot(arrival, last_);
  }
  void Take(int64_t slot) { last_ = slot; }
  // The slot of the last picture placed; below 0 when none was.
  int64_t last() const { return last_; }
  // How long the file plays: up to the end of its last picture's slot.
  std::chrono::nanoseconds duration() const { return (last_ + 1) * kSlot; }

 private:
  int64_t last_ = -1;
};

}  // namespace record
