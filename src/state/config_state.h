// The configuration image, its selectors and the working user list.
//
// m_byConfig holds the first 3612 bytes of the camera's 8192-byte block (every
// field the control knows); m_byConfigOld the older 1856-byte block of a
// TCPMode 2 camera as last read. Host thread only: the named values, the user
// table and the transfers all run on the host's thread.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/config_layout.h"
#include "state/fixed_text.h"

namespace session {

// The sizes of the configuration layout.
inline constexpr size_t kConfigBlockSize = config::kBlockSize;
inline constexpr size_t kConfigImageSize = config::kImageSize;
inline constexpr size_t kConfigOldSize = config::kOldBlockSize;
inline constexpr size_t kUserRecordSize = config::kUserRecordSize;
inline constexpr size_t kUserRecordCount = config::kUserCount;

using UserRecord = std::array<uint8_t, kUserRecordSize>;

struct ConfigImage {
  std::array<uint8_t, kConfigImageSize> m_byConfig{};
  std::array<uint8_t, kConfigOldSize> m_byConfigOld{};
  // Record selectors of the named values (UserIndex, TriggerIndex,
  // TriggerOutputTimeIndex). Only in-range values are ever stored by the
  // named-value setter; readers still check them.
  int16_t m_siUserIndex = 0;
  int16_t m_siTriggerIndex = 0;
  int16_t m_siTriggerOutputTimeIndex = 0;
  // Working copy of the user table, rebuilt by GetUserCount; at most 64.
  std::vector<UserRecord> m_arUsers;
  // The MAC address text as the host last put it (MACAddress property).
  FixedText<260> MACAddress;
};

}  // namespace session
