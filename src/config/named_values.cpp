/*
 * Reads and writes single configuration values in the session's image by name; nothing here talks
 * to a camera. Three tables tie the names to layout fields, with an Op where the field's type
 * alone is not enough. An access finds the table row, lets Locate work out the byte offset for the
 * currently selected user, trigger or output time, and then converts the bytes. The selectors live
 * in the image too, so UserIndex has to be set before UserName is read or written for that user.
 * SetValueKind tells which of the two setters takes a name.
 */
#include "config/named_values.h"

#include <cstdio>
#include <cstdlib>
#include <span>

#include "codec/block_codec.h"
#include "codec/config_layout.h"

namespace config {

namespace {

// How a name is read or written beyond "by the field's type".
enum class Op : uint8_t {
  kField,            // by the field's type
  kUnsignedWide,     // get: VT_I4 with the unsigned 16-bit value
  kAddressWithPort,  // get: dotted, then ":port" unless the port is 8481
  kUserIndex,        // the selectors themselves
  kTriggerIndex,
  kTriggerOutputTimeIndex,
  kVideoSourceBit,     // set: bit 0 of ImageLightFreq
  kVideoStandardBit,   // set: bit 1 of ImageLightFreq
  kWepKeyText,         // the WEP key as text
  kWepKeyHex,          // the WEP key as hexadecimal digits
  kTriggerOutputTime,  // entry m_siTriggerOutputTimeIndex of the pair
};

// One table row. The tables are constexpr, so field must point at a layout entry with static
// storage, not at a temporary copy.
struct Name {
  std::string_view name;
  Op op;
  const Field* field;  // null for the selectors
};

constexpr Name F(std::string_view n) { return {n, Op::kField, &FieldByName(n)}; }
constexpr Name F(std::string_view n, Op op, std::string_view field) { return {n, op, &FieldByName(field)}; }
constexpr Name Sel(std::string_view n, Op op) { return {n, op, nullptr}; }

// GetConfigValue: 35 names.
constexpr Name kNumberNames[] = {
    F("Version"),
    F("DeviceType"),
    F("SysIPAssignment", Op::kUnsignedWide, "SysIPAssignment"),
    F("SysLEDControl"),
    F("SysPPPoEConnectOnDemand"),
    F("SysPPPoEMaxIdleTime"),
    F("SysLANPortMacFlag"),
    F("SysPortFlag"),
    F("SysWebServerPort"),
    F("SysGetImagePort"),
    F("ImageResolution"),
    F("ImageCompression"),
    F("ImageFrameRate"),
    F("ImageBrightness"),
    F("ImageContrast"),
    F("ImageHue"),
    F("ImageLightFreq"),
    Sel("UserIndex", Op::kUserIndex),
    F("UserPrivilege"),
    F("DateMode"),
    F("DateSyncPeriod"),
    F("DateSyncProtocol"),
    F("DateSyncTimeZone"),
    Sel("TriggerIndex", Op::kTriggerIndex),
    F("TriggerOption"),
    F("TriggerSendingInterval"),
    F("TriggerSendingTimes"),
    F("TriggerOutputOption"),
    F("TriggerOutputTime", Op::kTriggerOutputTime, "TriggerOutputTime"),
    F("WlanMode"),
    F("WlanChannel"),
    F("WlanWEPFlag"),
    F("DdnsEnable"),
    F("DdnsWildcard"),
    F("DdnsBackupMx"),
};
// A row added or removed has to be matched here, which guards against a name lost by accident.
static_assert(std::size(kNumberNames) == 35);

// GetConfigValueBSTR: 29 names.
constexpr Name kTextNames[] = {
    F("Signature"),
    F("SysName"),
    F("SysLocation"),
    F("SysAdminID"),
    F("SysAdminPassword"),
    F("SysIPAddress", Op::kAddressWithPort, "SysIPAddress"),
    F("SysSubnetMask"),
    F("SysDefaultGateway"),
    F("SysDNS1IPAddress"),
    F("SysDNS2IPAddress"),
    F("SysActiveXLocation"),
    F("SysPPPoEServiceName"),
    F("SysPPPoEUserID"),
    F("SysPPPoEPassword"),
    F("SysLANPortMac"),
    F("UserName"),
    F("UserPassword"),
    F("DateSyncServer"),
    F("TriggerSMTPAddress"),
    F("TriggerMailSender"),
    F("TriggerMailReceiver"),
    F("WlanESSID"),
    F("WlanWEPKey", Op::kWepKeyText, "WlanWEPKey"),
    F("WlanWEPKeyHEX", Op::kWepKeyHex, "WlanWEPKey"),
    F("DdnsIsp"),
    F("DdnsHost"),
    F("DdnsUser"),
    F("DdnsPassword"),
    F("DdnsMailExchanger"),
};
static_assert(std::size(kTextNames) == 29);

// SetConfigValue: 67 names, in the order they are compared. Two fields are
// written under other names than they are read: SysPPPoELANPortMacFlag and
// SysLANDPortMac.
constexpr Name kSetNames[] = {
    F("Version"),
    F("Signature"),
    F("DeviceType"),
    F("SysName"),
    F("SysLocation"),
    F("SysAdminID"),
    F("SysAdminPassword"),
    F("SysIPAssignment"),
    F("SysIPAddress"),
    F("SysSubnetMask"),
    F("SysDefaultGateway"),
    F("SysDNS1IPAddress"),
    F("SysDNS2IPAddress"),
    F("SysLEDControl"),
    F("SysActiveXLocation"),
    F("SysPPPoEServiceName"),
    F("SysPPPoEUserID"),
    F("SysPPPoEPassword"),
    F("SysPPPoEConnectOnDemand"),
    F("SysPPPoEMaxIdleTime"),
    F("SysPPPoELANPortMacFlag", Op::kField, "SysLANPortMacFlag"),
    F("SysLANDPortMac", Op::kField, "SysLANPortMac"),
    F("SysPortFlag"),
    F("SysWebServerPort"),
    F("SysGetImagePort"),
    F("ImageResolution"),
    F("ImageCompression"),
    F("ImageFrameRate"),
    F("ImageBrightness"),
    F("ImageContrast"),
    F("ImageHue"),
    F("ImageLightFreq"),
    F("ImageVideoStandard", Op::kVideoStandardBit, "ImageLightFreq"),
    F("ImageVideoSource", Op::kVideoSourceBit, "ImageLightFreq"),
    Sel("UserIndex", Op::kUserIndex),
    F("UserName"),
    F("UserPassword"),
    F("UserPrivilege"),
    F("DateMode"),
    F("DateSyncServer"),
    F("DateSyncPeriod"),
    F("DateSyncProtocol"),
    F("DateSyncTimeZone"),
    Sel("TriggerIndex", Op::kTriggerIndex),
    F("TriggerOption"),
    F("TriggerSMTPAddress"),
    F("TriggerMailSender"),
    F("TriggerMailReceiver"),
    F("TriggerSendingInterval"),
    F("TriggerSendingTimes"),
    F("TriggerOutputOption"),
    Sel("TriggerOutputTimeIndex", Op::kTriggerOutputTimeIndex),
    F("TriggerOutputTime", Op::kTriggerOutputTime, "TriggerOutputTime"),
    F("WlanMode"),
    F("WlanChannel"),
    F("WlanWEPFlag"),
    F("WlanESSID"),
    F("WlanWEPKey", Op::kWepKeyText, "WlanWEPKey"),
    F("WlanWEPKeyHEX", Op::kWepKeyHex, "WlanWEPKey"),
    F("DdnsIsp"),
    F("DdnsHost"),
    F("DdnsUser"),
    F("DdnsPassword"),
    F("DdnsMailExchanger"),
    F("DdnsEnable"),
    F("DdnsWildcard"),
    F("DdnsBackupMx"),
};
static_assert(std::size(kSetNames) == 67);

// Walks the table in order and takes the first row whose whole name matches, case included; null
// means the table does not have the name.
template <size_t N>
const Name* Find(const Name (&table)[N], std::string_view name) {
  for (const Name& n : table)
    if (n.name == name) return &n;
  return nullptr;
}

// Needed apart from the tables because storing a WEP key also updates this flag.
constexpr size_t kWepFlagOffset = FieldByName("WlanWEPFlag").offset;
constexpr int32_t kDefaultPort = 8481;

// Where a field of the current record lies in the image; nullopt while the
// selector it needs is out of range.
std::optional<size_t> Locate(const session::ConfigImage& image, const Name& n) {
  // Uses the field without a null test, so callers must deal with the selector names before they
  // come here.
  const Field& f = *n.field;
  size_t at = f.offset;
  switch (f.scope) {
    case Scope::kBlock:
      break;
    case Scope::kUser:
      if (image.m_siUserIndex < 0 || size_t(image.m_siUserIndex) >= kUserCount) return std::nullopt;
      at += UserOffset(size_t(image.m_siUserIndex));
      break;
    case Scope::kTrigger:
      if (image.m_siTriggerIndex < 0 || size_t(image.m_siTriggerIndex) >= kTriggerCount) return std::nullopt;
      at += TriggerOffset(size_t(image.m_siTriggerIndex));
      break;
  }
  // Added on top of the record's own offset. The entries are two bytes wide, so entry 1 lies 2
  // bytes after entry 0.
  if (n.op == Op::kTriggerOutputTime) {
    int16_t t = image.m_siTriggerOutputTimeIndex;
    if (t < 0 || size_t(t) >= kTriggerOutputTimeCount) return std::nullopt;
    at += 2 * size_t(t);
  }
  return at;
}

// Decides which setter accepts a name. It goes by the field's type, so addresses and MACs count as
// text; a selector has no field and counts as a number.
bool IsTextType(const Name& n) {
  if (!n.field) return false;
  switch (n.field->type) {
    case FieldType::kText:
    case FieldType::kIPv4:
    case FieldType::kMac:
    case FieldType::kBytes:
      return true;
    default:
      return false;
  }
}

// Stops at the first zero byte: the key bytes 12 AB 00 34 read as "12AB", and an empty key gives
// an empty string.
std::string WepKeyHex(std::span<const uint8_t> key) {
  std::string out;
  // Two digits and the terminating zero that snprintf adds.
  char two[3];
  for (uint8_t b : key) {
    if (b == 0) break;
    std::snprintf(two, sizeof two, "%02X", b);
    out += two;
  }
  return out;
}

// Chooses the flag from the length of the text the caller was given; a length that matches none of
// the three leaves the flag alone. The caller passes the lengths in its own unit: 5 and 13
// characters for text, 10 and 26 for hexadecimal, which takes two digits per byte.
void SetWepFlag(std::span<uint8_t> img, size_t length, uint16_t when0, uint16_t when5, uint16_t when13,
                size_t five, size_t thirteen) {
  if (length == 0)
    PutU16(img, kWepFlagOffset, when0);
  else if (length == five)
    PutU16(img, kWepFlagOffset, when5);
  else if (length == thirteen)
    PutU16(img, kWepFlagOffset, when13);
}

}  // namespace

std::optional<NumberValue> GetNumberValue(const session::ConfigImage& image, std::string_view name) {
  const Name* n = Find(kNumberNames, name);
  // A nullopt result can mean an unknown name, as here, or a selector out of range, as after
  // Locate.
  if (!n) return std::nullopt;
  // The selectors are members beside the configuration bytes and have no field, so they are
  // answered before Locate.
  switch (n->op) {
    case Op::kUserIndex:
      return NumberValue{image.m_siUserIndex, false};
    case Op::kTriggerIndex:
      return NumberValue{image.m_siTriggerIndex, false};
    default:
      break;
  }
  std::optional<size_t> at = Locate(image, *n);
  if (!at) return std::nullopt;
  std::span<const uint8_t> img(image.m_byConfig);
  // Values from 0x80000000 up come out negative, because the result is a signed 32-bit number.
  if (n->field->type == FieldType::kU32) return NumberValue{int32_t(GetU32(img, *at)), true};
  uint16_t v = GetU16(img, *at);
  // The bytes FF FF give 65535 here, but -1 for the names that reach the signed return below.
  if (n->op == Op::kUnsignedWide) return NumberValue{int32_t(v), true};
  return NumberValue{int16_t(v), false};
}

std::optional<std::string> GetTextValue(const session::ConfigImage& image, std::string_view name,
                                        int32_t remote_port) {
  const Name* n = Find(kTextNames, name);
  if (!n) return std::nullopt;
  std::optional<size_t> at = Locate(image, *n);
  if (!at) return std::nullopt;
  std::span<const uint8_t> img(image.m_byConfig);
  switch (n->op) {
    case Op::kAddressWithPort: {
      std::string s = GetDotted(img, *at);
      // The port is the caller's, not one stored in the image: 8481 returns the bare address,
      // while 80 adds ":80".
      if (remote_port != kDefaultPort) s += ":" + std::to_string(remote_port);
      return s;
    }
    case Op::kWepKeyText:
      return GetText(img, *at, kWepKeyWidth);
    case Op::kWepKeyHex:
      return WepKeyHex(img.subspan(*at, kWepKeyWidth));
    default:
      break;
  }
  // Only types with a text form of their own need a case; the rest are read as plain text within
  // the field's width.
  switch (n->field->type) {
    case FieldType::kIPv4:
      return GetDotted(img, *at);
    case FieldType::kMac:
      return GetMacText(img, *at);
    default:
      return GetText(img, *at, n->field->width);
  }
}

std::optional<ValueKind> SetValueKind(std::string_view name) {
  // Answers from the table alone, without the image, so a name with a known kind can still end in
  // kOutOfRange when it is set.
  const Name* n = Find(kSetNames, name);
  if (!n) return std::nullopt;
  return IsTextType(*n) ? ValueKind::kText : ValueKind::kNumber;
}

SetOutcome SetTextValue(session::ConfigImage& image, std::string_view name, std::string_view text) {
  const Name* n = Find(kSetNames, name);
  // The name of a number is reported as unknown here, just like one missing from the table;
  // SetNumberValue does the same for texts.
  if (!n || !IsTextType(*n)) return SetOutcome::kUnknownName;
  std::optional<size_t> at = Locate(image, *n);
  if (!at) return SetOutcome::kOutOfRange;
  std::span<uint8_t> img(image.m_byConfig);
  switch (n->op) {
    case Op::kWepKeyText:
      // The key field holds 14 bytes: a longer text is cut, and its length
      // (neither 0, 5 nor 13) leaves the flag alone.
      PutText(img, *at, kWepKeyWidth, text);
      // The low byte of the flag equals the key length, 5 or 13 (0x0D). The hexadecimal form below
      // uses the same values with 0x0100 added.
      SetWepFlag(img, text.size(), 0x0000, 0x8005, 0x800D, 5, 13);
      return SetOutcome::kDone;
    case Op::kWepKeyHex: {
      // Has to come before the loop, which writes its bytes into the same field.
      PutText(img, *at, kWepKeyWidth, {});
      SetWepFlag(img, text.size(), 0x0100, 0x8105, 0x810D, 10, 26);
      // The division drops an odd last digit, so 11 digits give 5 pairs. The limit keeps the loop
      // inside the field: 30 digits give 15 pairs, cut to 14.
      size_t pairs = text.size() / 2;
      if (pairs > kWepKeyWidth) pairs = kWepKeyWidth;
      for (size_t i = 0; i < pairs; ++i) {
        // strtol needs a terminated string and stops at the first character that is not a
        // hexadecimal digit: "4G" stores 4 and "G4" stores 0.
        char two[3] = {text[2 * i], text[2 * i + 1], 0};
        img[*at + i] = uint8_t(std::strtol(two, nullptr, 16));
      }
      return SetOutcome::kDone;
    }
    default:
      break;
  }
  switch (n->field->type) {
    case FieldType::kIPv4:
      ParseDotted(text, &img[*at]);  // a failed conversion keeps what it wrote
      return SetOutcome::kDone;
    case FieldType::kMac:
      return ParseMacText(text, &img[*at]) ? SetOutcome::kDone : SetOutcome::kBadMacPart;
    default:
      PutText(img, *at, n->field->width, text);
      return SetOutcome::kDone;
  }
}

SetOutcome SetNumberValue(session::ConfigImage& image, std::string_view name, int64_t value) {
  const Name* n = Find(kSetNames, name);
  if (!n || IsTextType(*n)) return SetOutcome::kUnknownName;
  // Takes 0 to count - 1 and otherwise leaves the selector as it was. The test uses the 64-bit
  // value, before the cast to int16_t, which would turn 65536 into 0.
  auto set_selector = [&](int16_t& sel, size_t count) {
    if (value < 0 || value >= int64_t(count)) return SetOutcome::kOutOfRange;
    sel = int16_t(value);
    return SetOutcome::kDone;
  };
  switch (n->op) {
    case Op::kUserIndex:
      return set_selector(image.m_siUserIndex, kUserCount);
    case Op::kTriggerIndex:
      return set_selector(image.m_siTriggerIndex, kTriggerCount);
    case Op::kTriggerOutputTimeIndex:
      return set_selector(image.m_siTriggerOutputTimeIndex, kTriggerOutputTimeCount);
    default:
      break;
  }
  std::optional<size_t> at = Locate(image, *n);
  if (!at) return SetOutcome::kOutOfRange;
  std::span<uint8_t> img(image.m_byConfig);
  switch (n->op) {
    case Op::kVideoSourceBit:
    case Op::kVideoStandardBit: {
      // Only the value 1 sets the bit; any other value, such as 2 or -1, clears it. With the word
      // at 0x0001, setting bit 0x2 gives 0x0003 and clearing it gives 0x0001 again, so the
      // neighbouring bits survive.
      uint16_t bit = n->op == Op::kVideoSourceBit ? 0x1 : 0x2;
      uint16_t word = GetU16(img, *at);
      PutU16(img, *at, value == 1 ? uint16_t(word | bit) : uint16_t(word & ~bit));
      return SetOutcome::kDone;
    }
    default:
      break;
  }
  // The value is reduced to the field's width without a range test: in a 16-bit field 70000 is
  // stored as 4464 and -1 as 0xFFFF.
  if (n->field->type == FieldType::kU32)
    PutU32(img, *at, uint32_t(value));
  else
    PutU16(img, *at, uint16_t(value));
  return SetOutcome::kDone;
}

// Lists the readable names in table order; names that exist only for writing, such as
// ImageVideoSource, are absent. The views point at string literals, so they stay valid after the
// vector is gone.
std::vector<std::string_view> NumberValueNames() {
  std::vector<std::string_view> out;
  for (const Name& n : kNumberNames) out.push_back(n.name);
  return out;
}

std::vector<std::string_view> TextValueNames() {
  std::vector<std::string_view> out;
  for (const Name& n : kTextNames) out.push_back(n.name);
  return out;
}

}  // namespace config
