// Window messages the control reacts to.
#include "control/gif89a3.h"

intptr_t CGif89a3::WindowProc(uint32_t message, uintptr_t, intptr_t) {
  switch (message) {
    case win::WM_DESTROY:
      Stop();
      return 0;
    case win::WM_ERASEBKGND:
      return 1;  // nothing is erased: the picture covers the window
    default:
      return 0;
  }
}
