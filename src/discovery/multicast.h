// The multicast protocol of group 224.0.0.1, UDP port 13579: search, password
// check and set-address, each request carrying a local UUID (the MAC and IPv4
// address of one local interface) that the camera echoes.
//
// Each operation waits until 10 seconds pass without any datagram arriving
// (the clock restarts at every datagram, whatever it holds).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/device_record.h"
#include "state/discovery_state.h"

namespace discovery {

inline constexpr char kMulticastGroup[] = "224.0.0.1";
inline constexpr uint16_t kMulticastPort = 13579;
inline constexpr size_t kMulticastAnswerMax = 3200;
inline constexpr int kMulticastSilenceMs = 10000;

using LocalUUID = std::array<uint8_t, 11>;  // MAC, IPv4 (dotted order), one unused byte

namespace mc {
// Request and answer types (byte 0).
inline constexpr uint8_t kSearch = 1, kPasswordCheck = 3, kPasswordAnswer = 4, kSetAddress = 5,
                         kSetAddressAnswer = 6, kSearchAnswer = 7;
inline constexpr size_t kUUID = 1, kUUIDSize = 10;
// Search answer.
inline constexpr size_t kAnsMac = 11, kAnsIP = 17, kAnsMask = 24, kAnsGateway = 40, kAnsMarkA = 56,
                        kAnsMarkB = 57, kAnsKind = 58, kAnsNameLen = 68, kAnsName = 72;
inline constexpr size_t kAnsTextSize = 16;
inline constexpr size_t kAnsMinSize = kAnsKind + 1;  // shorter answers are passed over
// Commands: shared head.
inline constexpr size_t kCmdMac = 11, kCmdHostIP = 17, kCmdSub = 21;
// Password check.
inline constexpr size_t kPwLen = 24, kPwText = 28, kPwAnsResult = 28;
// Set address.
inline constexpr size_t kSaMask = 24, kSaGateway = 40, kSaLen = 56, kSaText = 60;
}  // namespace mc

// Frames, built from bytes (no socket).
std::vector<uint8_t> McSearchRequest(const LocalUUID& uuid);
std::vector<uint8_t> McPasswordRequest(const LocalUUID& uuid, const std::array<uint8_t, 6>& mac,
                                       const std::array<uint8_t, 4>& host_ip, std::string_view user,
                                       std::string_view password);
std::vector<uint8_t> McSetAddressRequest(const LocalUUID& uuid, const std::array<uint8_t, 6>& mac,
                                         const std::array<uint8_t, 4>& host_ip, std::string_view ip,
                                         std::string_view mask, std::string_view gateway);

// The record a search answer makes, when the answer counts for `uuid`
// (type 7, UUID echoed, bytes 56 and 57 are 2 and 1); false otherwise.
// status: the index of the local UUID entry the answer came through.
bool RecordFromMcAnswer(std::span<const uint8_t> answer, const LocalUUID& uuid, int16_t status,
                        DeviceRecord* out);

// Numbers the local addresses (at most six are stored in m_byLocalUUID and
// searched from), sets LUUIDNum, and appends to `found` the cameras that
// answer, skipping MACs already there.
void MulticastSearch(session::Discovery& disc, std::vector<DeviceRecord>& found);

// -1 when the camera accepted the name and password, 0 otherwise.
int32_t MulticastPasswordCheck(const LocalUUID& uuid, const std::array<uint8_t, 6>& mac,
                               const std::array<uint8_t, 4>& host_ip, std::string_view user,
                               std::string_view password);
// -1 when the camera answered, 0 otherwise.
int32_t MulticastSetAddress(const LocalUUID& uuid, const std::array<uint8_t, 6>& mac,
                            const std::array<uint8_t, 4>& host_ip, std::string_view ip, std::string_view mask,
                            std::string_view gateway);

// "%d" then ".%d" nine times of the ten UUID bytes.
std::string LocalUUIDText(const LocalUUID& uuid);
// Ten dot-separated decimal parts (leading blanks skipped, digits up to the
// first other character, low eight bits kept) into bytes 0-9. False, with
// `uuid` untouched, unless the text has exactly ten parts.
bool ParseLocalUUID(std::string_view text, LocalUUID* uuid);

}  // namespace discovery
