#include "control/gif89a3.h"

CGif89a3::CGif89a3() = default;

// Stops the stream (and any worker) before the state goes away.
CGif89a3::~CGif89a3() { Stop(); }

void CGif89a3::AttachWindow(win::HWND hwnd) { m_hWnd = hwnd; }

void CGif89a3::DetachWindow() {
  if (m_hWnd.load() == 0) return;
  WindowProc(win::WM_DESTROY, 0, 0);
  m_hWnd = 0;
}
