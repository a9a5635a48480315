// Stable names of the public enumerations, for logs and machine-readable
// output (the web host's JSON, the tools' --json).
#include "tavik/event.h"

namespace tavik {

std::string_view StateName(State state) {
  switch (state) {
    case State::kStopped:
      return "stopped";
    case State::kConnecting:
      return "connecting";
    case State::kPlaying:
      return "playing";
    case State::kReconnecting:
      return "reconnecting";
  }
  return "unknown";
}

std::string_view EventKindName(EventKind kind) {
  switch (kind) {
    case EventKind::kState:
      return "state";
    case EventKind::kMotion:
      return "motion";
    case EventKind::kMotionSaved:
      return "motion-saved";
    case EventKind::kSnapshotWritten:
      return "snapshot-written";
    case EventKind::kRecording:
      return "recording";
    case EventKind::kRecordingFailed:
      return "recording-failed";
    case EventKind::kIo:
      return "io";
    case EventKind::kStopTimedOut:
      return "stop-timed-out";
    case EventKind::kNotification:
      return "notification";
  }
  return "unknown";
}

}  // namespace tavik
