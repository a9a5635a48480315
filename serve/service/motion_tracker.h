// When a camera's motion begins and ends. The control reports each picture
// in which it saw motion; the motion is on from the first of them until
// `hold` has passed without another.
//
// Pure: times come in with each call. Threads: one.
#pragma once
#include <chrono>

namespace serve {

class MotionTracker {
 public:
  using Time = std::chrono::steady_clock::time_point;
  explicit MotionTracker(std::chrono::seconds hold) : hold_(hold) {}

  // True when this detection begins the motion.
  bool Detected(Time at) {
    last_ = at;
    if (active_) return false;
    active_ = true;
    return true;
  }
  // True once, when the motion ends.
  bool Quiet(Time now) {
    if (!active_ || now - last_ < hold_) return false;
    active_ = false;
    return true;
  }
  bool active() const { return active_; }

 private:
  std::chrono::seconds hold_;
  bool active_ = false;
  Time last_{};
};

}  // namespace serve
