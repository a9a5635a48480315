// The recording step of the picture pipeline and the closing of a stopped
// recording by the stream threads. Runs on the thread that runs the pipeline.
//
// Every call here takes RecordingState::engine_mu for its whole run, so the
// file is opened, written and closed by one thread at a time. None of them
// blocks for longer than one frame's encoding and write.
#pragma once
#include <cstdint>

#include "platform/image/bitmap_info.h"
#include "session/recording_state.h"
#include "session/video_state.h"

namespace session {

// Notifications of message 1024 (WM_USER) posted to MainhWnd, wParam CtrlIndex.
enum RecordingNotice : intptr_t {
  kNoticeWriteFailed = 1,
  kNoticeSizeLimit = 2,
  kNoticeOpenFailed = 3,
  kNoticeDiskShort = 7,
  kNoticeDiskShortAtStart = 8,
  kNoticeNoCounter = 9,
};
// A file is closed once it holds more than this many bytes of frames.
constexpr int32_t kMaxAviBytes = 838860800;

// One picture offered to the recorder: its header and pixel rows (biSizeImage
// bytes, or the rows' whole size when biSizeImage is 0), its palette for 8
// bits (null: grey), and whether it is to be recorded (motion-only recording
// clears `show`). Opens, writes and closes the AVI file as the recording
// fields ask, and posts the recording notifications to MainhWnd.
//
// A file takes the size and format of its first picture. A later picture of
// another size or format is not written (it takes no slot; the file holds
// the previous frame), so nothing is ever read past a picture's pixels.
// Pictures that cannot be recorded at all (not 8 or 24 bits, or a buffer
// smaller than their rows) fail to open a file (notification 3).
void RecordingStep(RecordingState& rec, LiveVideo& video, int32_t auth_type, const BITMAPINFOHEADER& bmi,
                   const RGBQUAD* palette, const uint8_t* pixels, bool show);

// When Recording is 0: closes an open file (AVIBytesWritten = 0,
// RecordingInit = 0) and sets Status to 1. Does nothing while Recording is 1.
// The stream threads call it at each turn.
void CloseStoppedRecording(RecordingState& rec, LiveVideo& video);

// Closes any open file and clears Recording (end of the stream, Stop,
// destruction). Status is the caller's.
void CloseRecording(RecordingState& rec);

// StopRecordingImmediately: waits for a running recording step to end, then
// closes an open file (AVIBytesWritten = 0); RecordingInit = 0,
// Recording = 0, Status = 1.
void StopRecordingNow(RecordingState& rec, LiveVideo& video);

}  // namespace session
