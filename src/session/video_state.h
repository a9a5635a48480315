// Live video and display settings and state, the picture buffers, motion
// detection, and snapshots, with their defaults.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sys/clock.h"
#include "session/stream_observer.h"
#include "session/stream_workers.h"
#include "state/fixed_text.h"

namespace session {

struct LiveVideo {
  std::atomic<int32_t> m_nPlayState{0};  // 0 new, 5 playing, 1 stop asked, 2 thread ended
  std::atomic<int32_t> Status{0};        // 0 stopped, 1 playing, 2 playing and recording
  std::atomic<double> FrameRate{0.0};
  std::atomic<int32_t> m_nFrameCount{0};
  std::atomic<uint32_t> m_dwFrameRateStart{sys::GetTickCount()};
  std::atomic<int32_t> PreviewFrameRate{0};
  std::atomic<int32_t> PreviewWidth{320}, PreviewHeight{240};
  std::atomic<int32_t> RotateAngle{0};
  std::atomic<int32_t> Mirror{0};
  std::atomic<int32_t> DisplayDateMode{0};
  std::atomic<int32_t> MainhWnd{0};
  std::atomic<int32_t> CtrlIndex{0};
  std::atomic<int32_t> EMailhWnd{0};
  std::atomic<int32_t> Active{1};
  std::atomic<int32_t> m_bUserMode{1};
  std::atomic<int32_t> IsConnected{0};
  // The stream thread and the pipeline thread of message 101 (joined, never
  // detached, before the session goes away).
  StreamWorkers workers;
  // Optional watcher of the pictures and the connection (stream_observer.h).
  std::atomic<StreamObserver*> observer{nullptr};
  // Whether anyone presents the control's window. A host that never shows
  // it (the public API's headless surface in a web host) clears it, and the
  // pipeline leaves out the one step nobody would see: scaling the picture
  // into the window. Not an automation property; the control sets it to 1.
  std::atomic<bool> presented{true};
};

// Picture buffers, allocated once with the session. `mu` guards the bytes and
// their counts; the stream thread takes it to hand a picture on.
struct PictureBuffers {
  static constexpr size_t kJpegSize = 160000;
  static constexpr size_t kLastJpegSize = 100000;
  std::mutex mu;
  std::unique_ptr<uint8_t[]> m_byJpeg{new uint8_t[kJpegSize]()};
  size_t jpeg_len = 0;
  std::unique_ptr<uint8_t[]> m_byLastJpeg{new uint8_t[kLastJpegSize]()};
  std::atomic<int32_t> m_lLastJpegLen{0};
  std::atomic<int32_t> m_bLastJpegBusy{1};
  std::atomic<int32_t> m_lCameraRate{0};
};

struct Motion {
  static constexpr size_t kRefSize = 640 * 480 * 3;
  std::atomic<int32_t> MotionDetectMode{0};
  std::atomic<int32_t> MotionSensitivity{5};
  int32_t m_bMotionRefValid = 0;  // pipeline thread only
  // The last compared picture's bytes: the pipeline hands the picture's own
  // buffer over instead of copying it, so the size may differ; the
  // comparison makes it at least kRefSize first.
  std::vector<uint8_t> m_byMotionRef = std::vector<uint8_t>(kRefSize);
  double m_dMotionTick = 0;
};

struct Snapshots {
  FixedText<260> m_sCaptureFile{"temp.jpg"};
  std::atomic<int32_t> m_bCaptureRequest{0};
  FixedText<260> EMailFileName;
};

}  // namespace session
