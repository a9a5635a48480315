// Where the camera is: the target setters (RemoteHost, RemoteWeb), their proxy
// step and probe, which settle TCPMode, RemotePort and m_lConnectTimeout, and
// ProbeCamera, which fetches the camera's device record.
//
// Host thread only; each call blocks while it probes (several connects, up to
// 60 s for the timing answer, the answer time-outs). ErrCode is touched only
// by ProbeCamera.
#pragma once
#include <cstdint>
#include <string_view>

#include "state/connection_state.h"

namespace camera {

inline constexpr int32_t kDefaultWebPort = 80;
inline constexpr int kProbeConnectTimeoutS = 5;   // first connection, proxy test
inline constexpr int kTimingAnswerWaitMs = 60000; // first byte of the timing answer
inline constexpr size_t kDeviceBodyBuffer = 8192; // target probe
inline constexpr size_t kProbeCameraBodyBuffer = 2312;

enum class Setter { kRemoteHost, kRemoteWeb };

// While ProxyFlag is -1: read the system's proxy settings and, when enabled,
// take the proxy and test it (ProxyFlag 0 when it cannot be reached).
void ProxyStep(session::Connection& conn, Setter setter);

// RemoteHost put: proxy step, then parse the text (scheme, port, address)
// and probe the camera.
void SetRemoteHost(session::Connection& conn, session::Credentials& cred, std::string_view text);

// RemoteWeb put: proxy step, then (unless the value is 0) probe the camera
// at that port.
void SetRemoteWeb(session::Connection& conn, session::Credentials& cred, int32_t web_port);

// ProbeCamera: -1 when the device record was fetched, else 0.
int32_t ProbeCamera(session::Connection& conn, session::Credentials& cred);

// m_lConnectTimeout after a timing request that took elapsed_ms.
inline int32_t ConnectTimeoutFor(int64_t elapsed_ms) {
  return static_cast<int32_t>(elapsed_ms * 3 / 1000 + 15);
}

// Decimal value at the start of text: leading blanks skipped, an optional
// sign, digits up to the first other character; 0 if none.
int32_t DecimalValue(std::string_view text);

}  // namespace camera
