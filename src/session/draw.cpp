// The control's drawing routine: the background, and the control's name in
// design mode. The live picture is drawn by the pipeline, not here.
#include "platform/gdi/window_surface.h"
#include "session/pipeline.h"

namespace session {

int32_t DrawControl(gdi::Surface& surface, const Rect& bounds, bool user_mode, uint32_t background) {
  gdi::FillRect(surface, bounds, background);
  if (!user_mode)
    gdi::DrawText(surface, "Tavik 3 Control", bounds, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
  return 0;
}

int32_t PaintWindow(win::HWND hwnd, bool user_mode, uint32_t background) {
  if (auto ws = gdi::FindWindowSurface(hwnd))
    ws->Update([&](gdi::Surface& s) {
      DrawControl(s, Rect{0, 0, s.width(), s.height()}, user_mode, background);
    });
  return 0;
}

}  // namespace session
