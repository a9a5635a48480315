// Where the camera is and how it is reached: the connection and credential
// fields of the session, with their defaults. Host-thread code writes most of
// them; the stream thread reads them, so numbers are atomic and texts are
// FixedText. Byte fields are touched on the host thread only.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

#include "platform/sys/clock.h"
#include "state/failure.h"
#include "state/fixed_text.h"

namespace session {

// Address of the camera before the host names one. No test or tool ever
// contacts it: each sets RemoteHost first.
inline constexpr const char kDefaultCameraHost[] = "192.168.0.20";
inline constexpr int32_t kDefaultCameraPort = 8481;
inline constexpr int32_t kModeUnsettled = 99;

struct Connection {
  FixedText<72> RemoteHost;                            // as the host gave it
  FixedText<260> m_sHostName{kDefaultCameraHost};      // address every connection opens
  std::atomic<int32_t> RemotePort{kDefaultCameraPort};
  std::atomic<int32_t> m_bPortInHost{0};
  std::array<uint8_t, 4> m_byHostIP{};                 // dotted order, as datagrams carry it
  std::array<uint8_t, 6> m_byCameraMAC{};
  std::array<uint8_t, 244> m_byCurrentDevice{};        // 18-byte answer header + 226-byte record
  std::atomic<int32_t> Timeout{3};                     // seconds
  std::atomic<int32_t> m_lConnectTimeout{5};           // seconds
  std::atomic<int32_t> m_nDatagramTimeout{2};          // seconds
  std::atomic<uint16_t> m_wDatagramSeq{0};
  std::atomic<int32_t> TCPMode{kModeUnsettled};        // 99 unknown, 0 TCP, 1 HTTP, 2 HTTP older block
  std::atomic<int32_t> ProxyFlag{-1};                  // -1 undecided, 1 proxy, other direct
  FixedText<64> ProxyServer;
  std::atomic<int32_t> ProxyPort{0};
  std::atomic<int32_t> RemoteWeb{0};
  std::atomic<int32_t> ErrCode{0};                     // outcome of the last camera operation
  LastFailure last_failure;                            // its cause, when it failed
  // The time this session's rules read (the stream's silence limit and
  // pauses, the frame rate, the probe's timing, the recording's time line).
  // Set before Play and any camera operation (CGif89a3::UseClock); the clock
  // outlives the session.
  sys::Clock* clock = &sys::RealClock();
};

struct Credentials {
  FixedText<260> UserName;        // only the first 12 characters are ever sent
  FixedText<260> Password;        // only the first 8 characters are ever sent
  FixedText<260> DeviceSerialNo;  // the cached Base64 credential; key of AuthType 1
  std::atomic<int32_t> AuthType{0};
};

}  // namespace session
