// The 4XX commands the control knows: the generic query and set, the
// device-information query (command 83) and the user ID / password check
// and set. Each runs one frame exchange and leaves its outcome in ErrCode
// (-1, or 12 / 14 when the frame could not be sent).
//
// Host thread: these write m_byQrb4xxDevInfo and m_byCurrentDevice, which
// only the host thread touches.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/device_record.h"
#include "family4xx/frame_exchange.h"

namespace family4xx {

inline constexpr uint32_t kCmdCountedSet = 16;
inline constexpr uint32_t kCmdDeviceInfo = 83;
inline constexpr uint32_t kCmdCheckIdPassword = 45;
inline constexpr uint32_t kCmdSetIdPassword = 46;
inline constexpr uint8_t kIdPasswordSeparator[2] = {0x55, 0xAA};

// Device-information data (answer to command 83), as far as it is read.
namespace devinfo {
inline constexpr size_t kName = 0;  // 16
inline constexpr size_t kNameSize = 16;
inline constexpr size_t kMac = 32;       // 6
inline constexpr size_t kAddress = 38;   // 4, dotted order
inline constexpr size_t kPanTilt = 80;   // 1: PT_Support
inline constexpr size_t kWireless = 81;  // 1: Wireless_Support, 1 = supported
inline constexpr uint16_t kProtocolWireless = 0xE7C8;
inline constexpr uint16_t kProtocolWired = 0xC7C8;
}  // namespace devinfo

// What the session parts of one command are.
struct Session4xx {
  session::Connection& conn;
  session::Family4xx& f4xx;
  int answer_wait_ms = 30000;  // tests shorten it
};

// Query without data. The answer's data as text (cut at its first zero
// byte); for command 83 the data is stored (ApplyDeviceInfo) and the text is
// empty. nullopt when the exchange failed.
std::optional<std::string> GetValue(const Session4xx& s, uint32_t command);

// Set: data is the text followed by zero bytes (a 260-byte buffer, as the
// text is held), buf_len the length the host gave. Command 16 sends the
// counted form (buf_len as is, the first 16 bytes); any other command the
// plain form with min(buf_len, 64) bytes (a negative buf_len sends none).
// True when a valid answer came.
bool SetValue(const Session4xx& s, uint32_t command, std::string_view text, int32_t buf_len);

// Command 45: user ID, 0x55 0xAA, password as one data field.
void CheckIdPassword(const Session4xx& s, std::string_view user, std::string_view password);
// Command 46: user ID and password as the two fields.
void SetIdPassword(const Session4xx& s, std::string_view user, std::string_view password);

// Stores a device-information answer: the data (what the answer lacks is
// zero) into devinfo_store, and name, MAC, address and protocol flags into
// the current found-device record. Other record fields are kept.
void ApplyDeviceInfo(Bytes data, std::array<uint8_t, session::k4xxDevInfoSize>& devinfo_store,
                     discovery::DeviceRecord& current);

}  // namespace family4xx
