// Aiming a control at a camera for Camera::Open: the target checked, the
// probe run (or skipped when the caller knows the camera kind), and the
// outcome turned into a Status.
#pragma once
#include <string>

#include "control/gif89a3.h"
#include "tavik/camera.h"

namespace tavik::internal {

Mode ModeOf(int32_t tcp_mode);

// Lengths the control's fields hold, and no NUL characters.
Status CheckTarget(const Target& target);

// RemoteHost, which probes the camera and settles its kind. A camera the
// probe took for TCP mode must take a connection on its port, so a refused
// or unreachable address fails here rather than at the first call; when the
// probe went to another port (no port in the text), that connect runs beside
// the probe, so a silent host costs one connect limit.
Status AimAndProbe(CGif89a3& c, const std::string& host);

// The fields RemoteHost would set, without the probe: the host part, the
// port (8481 when none), the address for datagrams, and the kind.
Status AimWithoutProbe(CGif89a3& c, const std::string& host, Mode mode);

}  // namespace tavik::internal
