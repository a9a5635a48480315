// Layout of the camera's configuration block: the one table of every field
// (name, offset, width, type), the 64 user records and the 2 trigger records.
// Readers and writers (named values, user table, transfers, the older block
// conversion) look fields up here instead of carrying offsets of their own.
//
// Conventions of the block: numbers little-endian; IPv4 addresses as four
// bytes in dotted order; texts fixed-width, zero-padded, with no terminator
// when full; bytes 0-1 are the block checksum.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace config {

enum class FieldType : uint8_t {
  kU16,       // 16-bit little-endian number
  kU32,       // 32-bit little-endian number
  kIPv4,      // 4 bytes, dotted order
  kText,      // fixed-width text
  kMac,       // 6 bytes, in order
  kBytes,     // raw bytes (the WEP key: text or binary)
  kReserved,  // not used by this system
  kRecords,   // a table of records (users, triggers)
};

// Which record a field lives in: the block itself, the user record chosen by
// UserIndex, or the trigger record chosen by TriggerIndex. Offsets of record
// fields are relative to the record's start.
enum class Scope : uint8_t { kBlock, kUser, kTrigger };

struct Field {
  std::string_view name;
  uint16_t offset;
  uint16_t width;
  FieldType type;
  Scope scope;
};

inline constexpr size_t kBlockSize = 8192;     // the block as the camera holds it
inline constexpr size_t kImageSize = 3612;     // the part of it the control keeps
inline constexpr size_t kOldBlockSize = 1856;  // the older block (TCPMode 2)
inline constexpr size_t kChecksumOffset = 0;

inline constexpr size_t kUserTableOffset = 428;
inline constexpr size_t kUserRecordSize = 22;  // name 12, password 8, privilege 2
inline constexpr size_t kUserCount = 64;
inline constexpr size_t kUserNameWidth = 12;
inline constexpr size_t kUserPasswordWidth = 8;
inline constexpr size_t kUserPrivilegeOffset = 20;

inline constexpr size_t kTriggerTableOffset = 1912;
inline constexpr size_t kTriggerRecordSize = 204;
inline constexpr size_t kTriggerCount = 2;
inline constexpr size_t kTriggerOutputTimeCount = 2;

inline constexpr size_t kWepKeyWidth = 14;

// The block, in offset order, with nothing left out: each entry starts where
// the previous one ends (checked below).
inline constexpr Field kBlockFields[] = {
    {"Checksum", 0, 2, FieldType::kU16, Scope::kBlock},
    {"Version", 2, 2, FieldType::kU16, Scope::kBlock},
    {"Signature", 4, 36, FieldType::kText, Scope::kBlock},
    {"DeviceType", 40, 4, FieldType::kU32, Scope::kBlock},
    {"SysName", 44, 32, FieldType::kText, Scope::kBlock},
    {"SysLocation", 76, 64, FieldType::kText, Scope::kBlock},
    {"SysAdminID", 140, 12, FieldType::kText, Scope::kBlock},
    {"SysAdminPassword", 152, 8, FieldType::kText, Scope::kBlock},
    {"SysIPAssignment", 160, 2, FieldType::kU16, Scope::kBlock},
    {"SysIPAddress", 162, 4, FieldType::kIPv4, Scope::kBlock},
    {"SysSubnetMask", 166, 4, FieldType::kIPv4, Scope::kBlock},
    {"SysDefaultGateway", 170, 4, FieldType::kIPv4, Scope::kBlock},
    {"SysDNS1IPAddress", 174, 4, FieldType::kIPv4, Scope::kBlock},
    {"SysDNS2IPAddress", 178, 4, FieldType::kIPv4, Scope::kBlock},
    {"SysLEDControl", 182, 2, FieldType::kU16, Scope::kBlock},
    {"SysActiveXLocation", 184, 64, FieldType::kText, Scope::kBlock},
    {"SysPPPoEServiceName", 248, 32, FieldType::kText, Scope::kBlock},
    {"SysPPPoEUserID", 280, 64, FieldType::kText, Scope::kBlock},
    {"SysPPPoEPassword", 344, 32, FieldType::kText, Scope::kBlock},
    {"SysPPPoEConnectOnDemand", 376, 2, FieldType::kU16, Scope::kBlock},
    {"SysPPPoEMaxIdleTime", 378, 2, FieldType::kU16, Scope::kBlock},
    {"SysLANPortMacFlag", 380, 2, FieldType::kU16, Scope::kBlock},
    {"SysLANPortMac", 382, 6, FieldType::kMac, Scope::kBlock},
    {"", 388, 20, FieldType::kReserved, Scope::kBlock},
    {"SysPortFlag", 408, 2, FieldType::kU16, Scope::kBlock},
    {"SysWebServerPort", 410, 2, FieldType::kU16, Scope::kBlock},
    {"SysGetImagePort", 412, 2, FieldType::kU16, Scope::kBlock},
    {"ImageResolution", 414, 2, FieldType::kU16, Scope::kBlock},
    {"ImageCompression", 416, 2, FieldType::kU16, Scope::kBlock},
    {"ImageFrameRate", 418, 2, FieldType::kU16, Scope::kBlock},
    {"ImageBrightness", 420, 2, FieldType::kU16, Scope::kBlock},
    {"ImageContrast", 422, 2, FieldType::kU16, Scope::kBlock},
    {"ImageHue", 424, 2, FieldType::kU16, Scope::kBlock},
    {"ImageLightFreq", 426, 2, FieldType::kU16, Scope::kBlock},  // bit 0 video source, bit 1 standard
    {"UserTable", 428, 64 * 22, FieldType::kRecords, Scope::kBlock},
    {"DateMode", 1836, 2, FieldType::kU16, Scope::kBlock},
    {"DateSyncServer", 1838, 64, FieldType::kText, Scope::kBlock},
    {"DateSyncPeriod", 1902, 2, FieldType::kU16, Scope::kBlock},
    {"DateSyncProtocol", 1904, 2, FieldType::kU16, Scope::kBlock},
    {"DateSyncTimeZone", 1906, 2, FieldType::kU16, Scope::kBlock},
    {"", 1908, 4, FieldType::kReserved, Scope::kBlock},
    {"TriggerTable", 1912, 2 * 204, FieldType::kRecords, Scope::kBlock},
    {"WlanMode", 2320, 2, FieldType::kU16, Scope::kBlock},
    {"WlanESSID", 2322, 36, FieldType::kText, Scope::kBlock},
    {"WlanChannel", 2358, 2, FieldType::kU16, Scope::kBlock},
    {"WlanWEPFlag", 2360, 2, FieldType::kU16, Scope::kBlock},
    {"WlanWEPKey", 2362, 14, FieldType::kBytes, Scope::kBlock},
    {"", 2376, 942, FieldType::kReserved, Scope::kBlock},
    {"DdnsEnable", 3318, 2, FieldType::kU16, Scope::kBlock},
    {"DdnsIsp", 3320, 64, FieldType::kText, Scope::kBlock},
    {"DdnsHost", 3384, 64, FieldType::kText, Scope::kBlock},
    {"DdnsUser", 3448, 64, FieldType::kText, Scope::kBlock},
    {"DdnsPassword", 3512, 32, FieldType::kText, Scope::kBlock},
    {"DdnsWildcard", 3544, 2, FieldType::kU16, Scope::kBlock},
    {"DdnsBackupMx", 3546, 2, FieldType::kU16, Scope::kBlock},
    {"DdnsMailExchanger", 3548, 64, FieldType::kText, Scope::kBlock},
};

// User record i (0-63) starts at kUserTableOffset + 22 * i.
inline constexpr Field kUserFields[] = {
    {"UserName", 0, 12, FieldType::kText, Scope::kUser},
    {"UserPassword", 12, 8, FieldType::kText, Scope::kUser},
    {"UserPrivilege", 20, 2, FieldType::kU16, Scope::kUser},
};

// Trigger record t (0-1) starts at kTriggerTableOffset + 204 * t.
// TriggerOutputTime is a pair of 16-bit entries; its width covers both.
inline constexpr Field kTriggerFields[] = {
    {"TriggerOption", 0, 2, FieldType::kU16, Scope::kTrigger},
    {"TriggerSMTPAddress", 2, 64, FieldType::kText, Scope::kTrigger},
    {"TriggerMailSender", 66, 64, FieldType::kText, Scope::kTrigger},
    {"TriggerMailReceiver", 130, 64, FieldType::kText, Scope::kTrigger},
    {"TriggerSendingInterval", 194, 2, FieldType::kU16, Scope::kTrigger},
    {"TriggerSendingTimes", 196, 2, FieldType::kU16, Scope::kTrigger},
    {"TriggerOutputOption", 198, 2, FieldType::kU16, Scope::kTrigger},
    {"TriggerOutputTime", 200, 4, FieldType::kU16, Scope::kTrigger},
};

// A field by name, in any of the three tables. Used in constant expressions
// by the named-value tables, so a misspelt name fails to compile.
constexpr const Field& FieldByName(std::string_view name) {
  for (const Field& f : kBlockFields)
    if (!name.empty() && f.name == name) return f;
  for (const Field& f : kUserFields)
    if (f.name == name) return f;
  for (const Field& f : kTriggerFields)
    if (f.name == name) return f;
  throw "no such configuration field";
}

namespace layout_check {
template <size_t N>
constexpr bool Contiguous(const Field (&t)[N], size_t end) {
  size_t at = 0;
  for (const Field& f : t) {
    if (f.offset != at) return false;
    at += f.width;
  }
  return at == end;
}
}  // namespace layout_check

static_assert(layout_check::Contiguous(kBlockFields, kImageSize), "block fields must tile the image");
static_assert(layout_check::Contiguous(kUserFields, kUserRecordSize), "user fields must tile the record");
static_assert(layout_check::Contiguous(kTriggerFields, kTriggerRecordSize),
              "trigger fields must tile the record");
static_assert(kUserTableOffset + kUserCount * kUserRecordSize == FieldByName("DateMode").offset);
static_assert(kTriggerTableOffset + kTriggerCount * kTriggerRecordSize == FieldByName("WlanMode").offset);
static_assert(FieldByName("UserTable").offset == kUserTableOffset);
static_assert(FieldByName("TriggerTable").offset == kTriggerTableOffset);
static_assert(kUserNameWidth + kUserPasswordWidth == kUserPrivilegeOffset);
static_assert(kBlockSize % 1024 == 0 && kImageSize < kBlockSize && kOldBlockSize < kBlockSize);

// Offset of a record field in the block (no range check: callers hold a
// valid record number).
constexpr size_t UserOffset(size_t record) { return kUserTableOffset + kUserRecordSize * record; }
constexpr size_t TriggerOffset(size_t record) { return kTriggerTableOffset + kTriggerRecordSize * record; }

// Older block (1856 bytes, TCPMode 2): only the fields the control converts;
// the rest is sent back as it was read. Addresses are dotted-decimal texts.
struct OldField {
  std::string_view corresponds_to;  // the field of the block it maps to
  uint16_t offset;
  uint16_t width;
  enum Kind : uint8_t { kText, kU32, kDottedText } kind;
};
inline constexpr OldField kOldFields[] = {
    {"SysName", 16, 32, OldField::kText},
    {"SysLocation", 100, 64, OldField::kText},
    {"SysAdminID", 165, 12, OldField::kText},
    {"SysAdminPassword", 178, 8, OldField::kText},
    {"SysIPAssignment", 187, 4, OldField::kU32},
    {"SysIPAddress", 192, 16, OldField::kDottedText},
    {"SysSubnetMask", 208, 16, OldField::kDottedText},
    {"SysDefaultGateway", 224, 16, OldField::kDottedText},
    {"SysDNS1IPAddress", 375, 16, OldField::kDottedText},
    {"SysDNS2IPAddress", 391, 16, OldField::kDottedText},
};

}  // namespace config
