// What a tavik::Camera holds: one control with a headless surface (its own
// control window and host window), the stream watch, and the event pump.
//
// Threads: every Camera call holds `call_mu` for its whole length, so calls
// on one Camera never overlap; the observers read the watch, the control's
// atomic fields or `open` without it.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>

#include "api/event_pump.h"
#include "api/stream_watch.h"
#include "control/gif89a3.h"
#include "tavik/camera.h"

namespace tavik {

struct Camera::Impl {
  Impl();
  ~Impl();

  // The notification the control posted, as an Event (on the event thread).
  Event Translate(const win::Message& m);

  // Under call_mu.
  Status StartPlayLocked();
  void StopLocked();
  Status RequireOpen() const;
  // An open camera, ready for the commands that a TCP-mode camera takes by
  // datagram (clock, device commands, configuration): those name the camera
  // by its MAC, which only the camera's answer to a search tells (the probe
  // of Open learns the kind, not the MAC). The search is made once per Open,
  // before the first such command.
  Status RequireOpenForDatagrams();

  std::mutex call_mu;
  std::atomic<bool> open{false};
  bool config_read = false;
  bool mac_known = false;  // the TCP-mode camera's MAC was learned since Open
  // StartRecording started the video, so StopRecording stops it again.
  bool recording_started_play = false;
  int32_t motion_mode_before_recording = 0;

  // Made in this order and taken down in reverse (see ~Impl): the watch
  // outlives the control's threads that call it, the pump outlives the
  // watch's pushes.
  std::unique_ptr<CGif89a3> control;
  std::unique_ptr<internal::EventPump> pump;
  std::unique_ptr<internal::StreamWatch> watch;
  win::HWND control_window = 0;
};

}  // namespace tavik
