// What a Camera reports while it lives: its connection state, motion,
// recording, the camera's inputs and outputs, and every notification the
// control posts. Events reach Camera::OnEvent on the Camera's event thread,
// in the order they happened.
#pragma once
#include <chrono>
#include <cstdint>
#include <string_view>

#include "tavik/status.h"

namespace tavik {

// The live video's connection.
enum class State {
  kStopped,       // not playing
  kConnecting,    // playing, no picture yet on this connection
  kPlaying,       // pictures arrive
  kReconnecting,  // the connection failed or went silent; the stream tries again
};
std::string_view StateName(State state);  // "stopped", "connecting", ...

// The camera's inputs, outputs and alarm-action switches as last reported.
// Inputs are reported by TCP-mode cameras only (0 otherwise).
struct Io {
  int input1 = 0, input2 = 0;
  int output1 = 0, output2 = 0;
  int image_upload = 0, email_image = 0;
  friend bool operator==(const Io&, const Io&) = default;
};

enum class EventKind {
  kState,            // the connection state changed: `state`, and `failure` when it failed
  kMotion,           // motion detected (motion detection on)
  kMotionSaved,      // the picture that showed motion was written to its file
  kSnapshotWritten,  // a picture asked for through the automation surface was written
  kRecording,        // a recording file was opened (`recording` true) or closed (false)
  kRecordingFailed,  // recording stopped, or did not start: `failure` says why
  kIo,               // the camera reported other inputs or outputs: `io`
  kStopTimedOut,     // stopping gave up waiting for the stream to end
  kNotification,     // any other notification the control posted
};
std::string_view EventKindName(EventKind kind);  // "state", "motion", ...

struct Event {
  EventKind kind = EventKind::kNotification;
  std::chrono::steady_clock::time_point when;
  State state = State::kStopped;
  Status failure;
  bool recording = false;
  Io io;
  // The notification as the control posted it (message 0 for events the
  // Camera makes itself: kState, kRecording, kIo).
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

}  // namespace tavik
