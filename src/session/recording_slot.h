// The rule that places recorded pictures on a file's time line of fixed
// slots (30 a second), shared by the control's recorder and the service's
// segment writers. A picture takes the slot of its arrival, or the next one
// when its own is taken; when that one is taken too the picture is left out.
// So the file never runs more than one slot ahead of the clock: of pictures
// faster than the slots the first to arrive are kept, and a file lasts as
// long as the recording did however fast the camera sends. A camera at or
// under the slot rate loses no picture to it (a late one only borrows the
// next slot).
#pragma once
#include <cstdint>
#include <optional>

namespace session {

// `arrival`: the slot the picture arrived in; `last`: the slot of the
// previous picture of the file (below 0: none yet). Empty: not recorded.
constexpr std::optional<int64_t> RecordingSlot(int64_t arrival, int64_t last) {
  if (last > arrival) return std::nullopt;
  return last == arrival ? last + 1 : arrival;
}

}  // namespace session
