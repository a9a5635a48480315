// ProbeCamera's TCP-mode route, carried out by the discovery code's datagram
// probe.
#include "camera/device_datagram.h"
#include "camera/probe_datagram.h"
#include "discovery/tcp_probe.h"

namespace camera {

bool ProbeByDatagram(session::Connection& conn, int32_t* pVal) {
  int32_t v = 0;
  // The camera's datagram port, as the device commands use it.
  discovery::ProbeByDatagram(conn, &v, CameraDatagramPort());
  if (pVal) *pVal = v;
  return v == -1;
}

}  // namespace camera
