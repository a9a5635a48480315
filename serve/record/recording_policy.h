// RecordingPolicy: decides, picture by picture, what a camera's recording
// does with it. "continuous" records every picture; "motion" records from
// `pre` before a motion until `post` after the last one (the pictures before
// come from the recorder's pre-motion buffer). Either way a new segment
// starts at each multiple of `segment` of local time since midnight (and at
// midnight), so files begin on round times; the picture that crosses the
// boundary is the first of the new file, so none falls between two files.
//
// Pure: times come in with each call. Threads: one (the recorder's worker).
#pragma once
#include <chrono>

#include "serve/record/picture.h"

namespace record {

enum class RecordMode { kOff, kContinuous, kMotion };

struct PolicySettings {
  RecordMode mode = RecordMode::kOff;
  std::chrono::seconds segment{60};
  std::chrono::seconds pre{5};
  std::chrono::seconds post{10};
};

// The first multiple of `segment` of local time since midnight after `t`, or
// the next local midnight when that comes first.
WallTime NextBoundary(WallTime t, std::chrono::seconds segment);

class RecordingPolicy {
 public:
  enum class Action {
    kHold,   // not recorded (a motion recording keeps it in its pre-motion buffer)
    kWrite,  // into the open segment
    kStart,  // close the open segment, if any, and begin a new one with this picture
    kStop,   // close the open segment; the picture is held
  };

  explicit RecordingPolicy(const PolicySettings& settings) : s_(settings) {}

  Action OnPicture(SteadyTime arrived, WallTime wall);
  // A motion seen at `at`: recording goes on until `at` + post. True when it
  // begins a recording: the recorder then writes its held pictures from
  // HeldFrom() on before the next one.
  bool OnMotion(SteadyTime at);
  SteadyTime HeldFrom() const { return motion_start_ - s_.pre; }
  // True when the open segment should close although no picture came: the
  // motion recording is over.
  bool Due(SteadyTime now) const;
  // The recorder closed the segment (end, error, stop).
  void Closed() { open_ = false; }

  bool open() const { return open_; }
  const PolicySettings& settings() const { return s_; }

 private:
  bool Wanted(SteadyTime arrived) const;

  PolicySettings s_;
  bool open_ = false;
  WallTime boundary_{};
  bool motion_ = false;  // a motion recording runs (until motion_until_)
  SteadyTime motion_start_{}, motion_until_{};
};

}  // namespace record
