// The recording step of the picture pipeline and the closing of a stopped
// recording by the stream threads. Runs on the thread that runs the pipeline.
#pragma once
#include <cstdint>

#include "platform/image/bitmap_info.h"
#include "session/recording_state.h"
#include "session/video_state.h"

namespace session {

// One picture offered to the recorder: its header and bottom-up pixel rows
// (biSizeImage bytes), and whether it is to be recorded (motion-only
// recording clears `show`). Opens, writes and closes the AVI file as the
// recording fields ask, and posts the recording notifications to MainhWnd.
void RecordingStep(RecordingState& rec, LiveVideo& video, int32_t auth_type, const BITMAPINFOHEADER& bmi,
                   const RGBQUAD* palette, const uint8_t* pixels, bool show);

// When Recording is 0 and a file is open: closes it (AVIBytesWritten = 0,
// RecordingInit = 0). Either way Status becomes 1. The stream threads call it
// at each turn.
void CloseStoppedRecording(RecordingState& rec, LiveVideo& video);

// Closes any open file (end of the stream, Stop, destruction).
void CloseRecording(RecordingState& rec);

}  // namespace session
