// The device commands: restart, factory settings, firmware download request,
// picture settings, clock set and read, the authentication query and the
// password check. Each runs on the host's thread, returns the member's pVal
// and writes ErrCode in `conn` as the results table of the commands says.
//
// Route: TCPMode 1 or 2 runs one camera request exchange on "/IOCONTROL.CGI";
// TCPMode 0 sends one command datagram (three tries, see device_datagram.h).
// RequestDownload always uses the datagram. While TCPMode is 99 the commands
// wait a bounded time and then fail as "connect failed" (pVal 0, ErrCode 12).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/connection_state.h"

namespace camera {

// The session parts a device command uses.
struct DeviceSession {
  session::Connection& conn;
  session::Credentials& cred;
  uint16_t datagram_port;  // CameraDatagramPort() outside tests
};

struct ImageSettings {
  int16_t resolution, compression, frame_rate, brightness, contrast, hue, light_freq;
};

// The clock in the order of the members' parameters.
struct CameraTime {
  int16_t second, minute, hour, date, month, day, year;
};

int32_t Reset(DeviceSession s);
int32_t FactoryReset(DeviceSession s);
int32_t RequestDownload(DeviceSession s);
int32_t SetImageConfig(DeviceSession s, const ImageSettings& v);
int32_t SetTime(DeviceSession s, const CameraTime& t);
// `out` is written only when the command succeeds (pVal -1).
int32_t GetTime(DeviceSession s, CameraTime* out);
// 2 authentication wanted (datagram: the 80-byte challenge is stored), 3 not
// wanted, 0 otherwise. `current_device` is m_byCurrentDevice.
int32_t IsRequireAuthentication(DeviceSession s, const std::array<uint8_t, 244>& current_device,
                                std::array<uint8_t, 80>& challenge);
// Checks the session's UserName and Password (the member stores them
// first): 3 accepted, datagram 2 refused, 0 otherwise.
int32_t CheckPassword(DeviceSession s, const std::array<uint8_t, 80>& challenge);

// Bodies and texts, no socket.
inline constexpr size_t kImageBodyLimit = 127;        // the body buffer's characters
std::string ImageConfigBody(const ImageSettings& v);  // cut to kImageBodyLimit
std::string SetTimeBody(const CameraTime& t);
// Parses a Datetime answer from its first "Date_manual=": false (nothing
// written) when it or a later delimiter is missing.
bool ParseDatetimeAnswer(std::string_view text, CameraTime* out);
// "%d.%.02d%c" of bytes 29, 28, 27 of the record (a zero letter ends it).
std::string FirmwareVersionText(const std::array<uint8_t, 244>& record);

}  // namespace camera
