#include "session/date_stamp.h"

#include <algorithm>
#include <cstdio>

#include "session/pipeline.h"

namespace session {

// The text is clipped to its box, so of the bitmap of the picture's size
// only the part from the box's top-left corner (cut to the picture) to the
// picture's bottom-right is made, copied in from the picture and back: the
// rest would come back unchanged. The text is drawn shifted by as much.
StampOutcome DrawDateStamp(image::Dib& pic, int32_t mode, const sys::LocalTime& t, gdi::Surface& bitmap) {
  if (mode <= 0) return StampOutcome::kDrawn;
  const int32_t w = pic.width(), h = pic.height();
  const Rect box = StampBox(w, h);
  const Rect area{std::max(box.left, 0), std::max(box.top, 0), w, h};
  if (!gdi::Surface::SizeOk(w, h) || !bitmap.CreateUncleared(area.right - area.left, area.bottom - area.top))
    return StampOutcome::kNoSurface;
  if (gdi::SetDIBitsPart(bitmap, pic.header(), pic.palette(), pic.pixels(), area) == 0)
    return StampOutcome::kNotCopiedIn;
  char text[64];
  std::snprintf(text, sizeof text, kStampFormat, t.year, t.month, t.day, t.hour, t.minute, t.second);
  bitmap.bk_mode = mode == 2 ? gdi::TRANSPARENT : gdi::OPAQUE;
  if (box.left >= 0 && box.top >= 0 && box.right >= 0 && box.bottom >= 0) {
    const Rect shifted{box.left - area.left, box.top - area.top, box.right - area.left,
                       box.bottom - area.top};
    gdi::DrawText(bitmap, text, shifted, gdi::DT_CENTER | gdi::DT_VCENTER);
  }
  if (gdi::GetDIBitsPart(bitmap, pic.header(), pic.palette(), pic.pixels(), area) == 0)
    return StampOutcome::kNotCopiedBack;
  return StampOutcome::kDrawn;
}

}  // namespace session
