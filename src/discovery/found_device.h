// The found-device getters' texts, made from a 244-byte record. Pure
// functions of the record's bytes.
#pragma once
#include <string>

#include "codec/device_record.h"

namespace discovery {

// Three characters: bytes 21, 20 and 19 in that order; a zero byte ends the
// text there.
std::string HWVersionText(const DeviceRecord& r);
// "%d.%.02d%c" of the version field at `off` (major at off+3, minor at off+2,
// letter at off+1); a zero letter ends the text after the minor.
std::string VersionText(const DeviceRecord& r, size_t off);
// "%u.%u.%u.%u" of the four bytes at `off`.
std::string DottedText(const DeviceRecord& r, size_t off);
// Sixteen '1'/'0' of the protocol flags, most significant bit first.
std::string ProtocolText(const DeviceRecord& r);
// "%u.%u.%u.%u.%u.%u" of bytes 6 to 11, in decimal.
std::string MacText(const DeviceRecord& r);

}  // namespace discovery
