// Settings and last answers of the second camera family (the 4XX series):
// its three service ports, the last device-information data and the
// location text read from its video page. Host thread only, except the
// numbers, which are atomic like the other session settings.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

#include "state/fixed_text.h"

namespace session {

inline constexpr int32_t kDefault4xxControlPort = 5000;  // audio/video control
inline constexpr int32_t kDefault4xxStreamPort = 5001;   // audio/video stream
inline constexpr int32_t kDefault4xxViewerPort = 5100;   // the 128-byte command frames
inline constexpr size_t k4xxDevInfoSize = 160;

struct Family4xx {
  std::atomic<int32_t> Qrb4xxIPort{kDefault4xxViewerPort};
  std::atomic<int32_t> Qrb4xxCPort{kDefault4xxControlPort};
  std::atomic<int32_t> Qrb4xxSPort{kDefault4xxStreamPort};
  // Data of the last device-information answer. Zero until one came, so
  // PT_Support and Wireless_Support read 0 before it.
  std::array<uint8_t, k4xxDevInfoSize> m_byQrb4xxDevInfo{};
  FixedText<128> m_sQrb4XXHName;  // location text of the camera's video page
};

}  // namespace session
