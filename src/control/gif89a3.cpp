#include "control/gif89a3.h"

CGif89a3::CGif89a3() = default;

// Stops all work before the state goes away: Stop (which may give up after
// 30 s), then the stream thread is told to end again and joined whatever
// Stop reported, and the pipeline thread of message 101 is joined.
CGif89a3::~CGif89a3() {
  Stop();
  auto& w = video.workers;
  if (w.HasStream()) {
    if (video.m_nPlayState.load() == 5) video.m_nPlayState = 1;
    w.Wake();
    w.JoinStream();
  }
  w.JoinOnce();
}

void CGif89a3::UseClock(sys::Clock& clock) {
  conn.clock = &clock;
  video.m_dwFrameRateStart = clock.TickCount();
  rec.env.QueryPerformanceFrequency = [&clock](int64_t* f) {
    *f = clock.PerformanceFrequency();
    return *f > 0;
  };
  rec.env.QueryPerformanceCounter = [&clock](int64_t* c) {
    *c = clock.PerformanceCounter();
    return true;
  };
}

void CGif89a3::AttachWindow(win::HWND hwnd) { m_hWnd = hwnd; }

void CGif89a3::DetachWindow() {
  if (m_hWnd.load() == 0) return;
  WindowProc(win::WM_DESTROY, 0, 0);
  m_hWnd = 0;
}
