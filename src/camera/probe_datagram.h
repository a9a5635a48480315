// The TCP-mode route of ProbeCamera: a search datagram sent to the camera's
// own address, whose answer becomes m_byCurrentDevice. Carried out by the
// discovery code's datagram probe (probe_datagram_default.cpp).
#pragma once
#include <cstdint>

#include "state/connection_state.h"

namespace camera {

// Sets *pVal to -1 when the camera answered, else 0; sets ErrCode on
// failures. The return value is true when *pVal was set to -1.
bool ProbeByDatagram(session::Connection& conn, int32_t* pVal);

}  // namespace camera
