// The date stamp as the picture pipeline draws it: the time in kStampFormat,
// centred in StampBox at the picture's bottom right, on a white box
// (DisplayDateMode 1, or any mode above 2) or straight on the picture (2). Shared by the pipeline
// (the time it runs) and the recording service (each picture's arrival).
#pragma once
#include <cstdint>

#include "platform/gdi/surface.h"
#include "platform/image/dib.h"
#include "platform/sys/clock.h"

namespace session {

enum class StampOutcome {
  kDrawn,
  kNoSurface,      // no bitmap of the picture's size can be made
  kNotCopiedIn,    // the picture's rows could not be read: unchanged
  kNotCopiedBack,  // drawn, but the rows could not be written back
};

// `mode` 0 or below draws nothing (kDrawn). `scratch` is the caller's
// reusable bitmap.
StampOutcome DrawDateStamp(image::Dib& picture, int32_t mode, const sys::LocalTime& time,
                           gdi::Surface& scratch);

}  // namespace session
