// Byte layouts the simulated camera serves, written from the camera's side:
// the 226-byte device record, the 8192-byte configuration block, the older
// 1856-byte block and the 70-byte real-time record of the TCP protocol.
#pragma once

#include <cstddef>

namespace camsim {

// Device record (the body of /DevInfo.CGI and bytes 18.. of a search answer).
namespace devrec {
constexpr size_t kSize = 226;
constexpr size_t kHwVersion = 0;   // 4 bytes
constexpr size_t kRomVersion = 4;  // 4 bytes: b0 unused, b1 letter, b2 minor, b3 major
constexpr size_t kFwVersion = 8;   // 4 bytes, same shape
constexpr size_t kAddress = 12;    // 4 bytes (multicast records carry the address here)
constexpr size_t kUpTime = 16;     // 32-bit LE
constexpr size_t kModel = 20;      // 32 text
constexpr size_t kName = 52;       // 32 text
constexpr size_t kLocation = 84;   // 64 text
constexpr size_t kStatus = 148;    // signed 16-bit LE
constexpr size_t kProtocol = 150;  // 16-bit LE
constexpr size_t kIp = 152;
constexpr size_t kMask = 156;
constexpr size_t kGateway = 160;
constexpr size_t kMac = 204;  // 6 bytes
static_assert(kMac + 6 <= kSize);
}  // namespace devrec

// Configuration block.
namespace block {
constexpr size_t kSize = 8192;
constexpr size_t kKept = 3612;  // bytes the control keeps; the rest travels as zeros
constexpr size_t kChecksum = 0;
constexpr size_t kVersion = 2;
constexpr size_t kSignature = 4;  // 36 text
constexpr size_t kDeviceType = 40;
constexpr size_t kSysName = 44;      // 32 text
constexpr size_t kSysLocation = 76;  // 64 text
constexpr size_t kSysAdminId = 140;  // 12 text
constexpr size_t kSysAdminPw = 152;  // 8 text
constexpr size_t kSysIpAssignment = 160;
constexpr size_t kSysIp = 162;
constexpr size_t kSysMask = 166;
constexpr size_t kSysGateway = 170;
constexpr size_t kSysDns1 = 174;
constexpr size_t kSysDns2 = 178;
constexpr size_t kSysLanPortMac = 382;  // 6 bytes
constexpr size_t kSysWebServerPort = 410;
constexpr size_t kImageResolution = 414;  // seven 16-bit values 414..426
constexpr size_t kUsers = 428;
constexpr size_t kUserSize = 22;
constexpr size_t kUserCount = 64;
constexpr size_t kUserName = 0;       // 12 text
constexpr size_t kUserPassword = 12;  // 8 text
constexpr size_t kUserPrivilege = 20;
constexpr size_t kDateMode = 1836;
constexpr size_t kChecksumTarget = 0x55AA;
static_assert(kUsers + kUserSize * kUserCount == kDateMode);
}  // namespace block

// Older block (cameras the control addresses with TCPMode 2).
namespace oldblock {
constexpr size_t kSize = 1856;
constexpr size_t kSysName = 16;           // 32 text
constexpr size_t kSysLocation = 100;      // 64 text
constexpr size_t kSysAdminId = 165;       // 12 text
constexpr size_t kSysAdminPw = 178;       // 8 text
constexpr size_t kSysIpAssignment = 187;  // 32-bit LE
constexpr size_t kSysIp = 192;            // 16 text, dotted
constexpr size_t kSysMask = 208;
constexpr size_t kSysGateway = 224;
constexpr size_t kSysDns1 = 375;
constexpr size_t kSysDns2 = 391;
constexpr size_t kAddressText = 16;
static_assert(kSysDns2 + kAddressText <= kSize);
}  // namespace oldblock

// Real-time record of the TCP protocol (answer to "0111").
namespace rtrec {
constexpr size_t kSize = 70;
constexpr size_t kIn1 = 4, kIn2 = 5, kOut1 = 8, kOut2 = 9;
constexpr size_t kSecond = 12, kMinute = 14, kHour = 16, kDate = 18, kMonth = 20, kDay = 22, kYear = 24;
constexpr size_t kText = 26;  // up to 43 characters and a zero byte
}  // namespace rtrec

}  // namespace camsim
