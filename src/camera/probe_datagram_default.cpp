// Stand-in for the datagram probe until the discovery code provides it.
#include "camera/probe_datagram.h"

namespace camera {

__attribute__((weak)) bool ProbeByDatagram(session::Connection& conn, int32_t* pVal) {
  if (pVal) *pVal = 0;
  return false;
}

}  // namespace camera
