/*
 * Holds the state machine behind each picture's action: the steady clock decides whether a motion
 * still runs, the wall clock when a segment ends. OnMotion opens or extends the motion window,
 * OnPicture reads it, and Due reports its end when pictures stop coming.
 */
#include "serve/record/recording_policy.h"

#include <ctime>

#include "platform/sys/local_time.h"

namespace record {

WallTime NextBoundary(WallTime t, std::chrono::seconds segment) {
  using namespace std::chrono;
  std::time_t tt = system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  const long since_midnight = tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec;
  const long step = segment.count() > 0 ? long(segment.count()) : 86400L;
  // At 10:07:30 with 900 s segments, 36450 / 900 gives 40, so next is 41 * 900 = 36900, or
  // 10:15:00. A result past 86400 is cut to midnight, as hour 24 of the same day.
  long next = (since_midnight / step + 1) * step;
  if (next > 86400L) next = 86400L;
  // Midnight and the boundary by the calendar, so a change of daylight
  // saving time moves them as the clock moves.
  tm.tm_hour = int(next / 3600);
  tm.tm_min = int(next / 60 % 60);
  tm.tm_sec = int(next % 60);
  tm.tm_isdst = -1;
  WallTime b = system_clock::from_time_t(sys::MakeLocalTime(&tm));
  // Keeps the boundary later than `t` even where a repeated local hour resolves to its earlier
  // pass.
  return b > t ? b : t + seconds(step);
}

bool RecordingPolicy::Wanted(SteadyTime arrived) const {
  switch (s_.mode) {
    case RecordMode::kOff:
      return false;
    case RecordMode::kContinuous:
      return true;
    case RecordMode::kMotion:
      return motion_ && arrived <= motion_until_;
  }
  return false;
}

RecordingPolicy::Action RecordingPolicy::OnPicture(SteadyTime arrived, WallTime wall) {
  if (!Wanted(arrived)) {
    if (motion_ && arrived > motion_until_) motion_ = false;
    if (!open_) return Action::kHold;
    open_ = false;
    return Action::kStop;
  }
  if (open_ && wall < boundary_) return Action::kWrite;
  open_ = true;
  boundary_ = NextBoundary(wall, s_.segment);
  return Action::kStart;
}

bool RecordingPolicy::OnMotion(SteadyTime at) {
  if (s_.mode != RecordMode::kMotion) return false;
  const bool begins = !motion_;
  if (begins) motion_start_ = at;
  motion_ = true;
  // The end only moves later: with post 10 s, motions at 3 s and 8 s end the recording at 18 s.
  if (at + s_.post > motion_until_ || begins) motion_until_ = at + s_.post;
  return begins;
}

bool RecordingPolicy::Due(SteadyTime now) const {
  return open_ && s_.mode == RecordMode::kMotion && (!motion_ || now > motion_until_);
}

}  // namespace record
