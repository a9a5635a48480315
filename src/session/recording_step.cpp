// Placeholder until the recorder lands: nothing is recorded.
#include "session/recording_step.h"

namespace session {

void RecordingStep(RecordingState&, LiveVideo&, int32_t, const BITMAPINFOHEADER&, const RGBQUAD*, const uint8_t*,
                   bool) {}

void CloseStoppedRecording(RecordingState& rec, LiveVideo& video) {
  if (rec.Recording.load() == 0) {
    rec.RecordingInit = 0;
    video.Status = 1;
  }
}

void CloseRecording(RecordingState& rec) { rec.RecordingInit = 0; }

}  // namespace session
