// A camera as GET /api/cameras shows it.
#pragma once
#include <cmath>
#include <nlohmann/json.hpp>

#include "serve/host/camera_host.h"

namespace serve {

// {"id", "name", "host", "state", "state_text", "cause", "fps", "tcp_mode",
//  "mode", "port", "pictures", "bytes", "reconnects", "motion_events",
//  "viewers": {"raw", "displayed"}, "recording": {...}, "streams": {...}}
nlohmann::json CameraJson(const CameraHost& camera);

// TCPMode as the control reports it for a camera kind: 1 HTTP, 0 TCP,
// 2 HTTP with the older block, 99 not settled.
int TcpModeOf(tavik::Mode mode);

}  // namespace serve
