// The picture pipeline: one run turns the JPEG bytes of one received picture
// into everything the control does with it (count, decode, rotate, mirror,
// motion check, date stamp, display, snapshot, recording), and the control's
// drawing routine for WM_PAINT.
//
// Threads: the stream thread runs the pipeline once per picture; window
// message 101 runs it once on a thread of its own. Each caller owns its own
// PipelineBuffers, so two runs never share scratch images. The motion step
// (the reference picture) is serialised inside the pipeline, so a 101 run may
// overlap a stream run. The window is drawn through its gdi::WindowSurface
// (made at PreviewWidth x PreviewHeight on first use when the host made none).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdi/surface.h"
#include "platform/image/dib.h"
#include "platform/sys/clock.h"
#include "platform/win/window.h"
#include "session/recording_state.h"
#include "session/video_state.h"

namespace session {

// The session's parts the pipeline reads and writes. All references must
// outlive the run.
struct PipelineParts {
  LiveVideo& video;
  PictureBuffers& pictures;  // m_byJpeg for RunStoredPicturePipeline
  Motion& motion;
  Snapshots& snapshots;
  RecordingState& rec;
  const std::atomic<int32_t>& auth_type;  // Credentials::AuthType
  const std::atomic<win::HWND>& window;   // the control's window (0: none)
  sys::Clock* clock = &sys::RealClock();  // the session's (Connection::clock)
};

// Reusable per-thread scratch: the decoded picture, the rotation target, the
// display image, the stamp surface and a copy of the JPEG bytes. Large
// buffers grow to the biggest picture seen and are then reused, so a steady
// stream allocates nothing per picture. Not thread-safe: one per thread.
class PipelineBuffers {
 public:
  PipelineBuffers();
  ~PipelineBuffers();
  PipelineBuffers(const PipelineBuffers&) = delete;
  PipelineBuffers& operator=(const PipelineBuffers&) = delete;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// One run of the pipeline on `len` JPEG bytes at `jpeg` (the caller's copy of
// the picture, e.g. the bytes it just handed on with HandOnPicture). Reports
// nothing: outcomes are the window's pixels, the files written and the
// notifications posted to MainhWnd.
void RunPicturePipeline(PipelineParts& parts, const uint8_t* jpeg, size_t len, PipelineBuffers& scratch);

// Step 7 on its own (the pipeline calls it with the tick count): motion
// detection by MotionDetectMode's bits (1 beep, 2 notify 1025, 8 save
// EMailFileName and notify 1027), the reference's first load, and the show
// flag for the recorder: false for a still picture under bit 4, except that
// one picture a second (by `now_ms`, modulo 2^32) is shown all the same.
// The picture replaces the reference. With `hand_over`, the comparison
// leaves the reference as it is and says in *hand_over whether the picture
// is to replace it: the pipeline then hands the picture's own buffer over
// once it is done with it (HandOverAsReference) instead of copying it.
bool MotionStep(PipelineParts& parts, const image::Dib& picture, uint32_t now_ms, bool* hand_over = nullptr);

// The run of window message 101: copies the picture now in m_byJpeg out under
// the buffers' lock into `scratch`, then runs the pipeline on that copy.
void RunStoredPicturePipeline(PipelineParts& parts, PipelineBuffers& scratch);

// The drawing routine (WM_PAINT and container drawing): fills `bounds` of the
// surface with `background` (0x00BBGGRR) and, in design mode (user_mode
// false), writes "Tavik 3 Control" centred on one line. Returns S_OK (0).
using Rect = gdi::RECT;
constexpr uint32_t kDefaultBackground = 0x00FFFFFF;  // white, when the host gives none
int32_t DrawControl(gdi::Surface& surface, const Rect& bounds, bool user_mode,
                    uint32_t background = kDefaultBackground);
// WM_PAINT for a control window: DrawControl over the whole window surface of
// `hwnd` (nothing when it has none). Returns S_OK (0).
int32_t PaintWindow(win::HWND hwnd, bool user_mode, uint32_t background = kDefaultBackground);

// The date stamp's text box of a width x height picture and its format.
inline Rect StampBox(int32_t width, int32_t height) { return Rect{width - 150, height - 20, width, height}; }
constexpr const char* kStampFormat = "%04d/%02d/%02d %02d:%02d:%02d";
// The notifications the pipeline posts to MainhWnd (wParam CtrlIndex, lParam 0).
constexpr uint32_t kMsgMotion = 1025, kMsgCaptured = 1026, kMsgMotionSaved = 1027;

}  // namespace session
