// The header blocks of the HTTP picture stream ("/VIDEO.CGI"): the response
// header and the header of each picture part. Pure functions over the bytes of
// one block; they never touch a socket or the session.
//
// All tests are case-sensitive substring searches, matching the spelling the
// cameras use; CR LF ends a line.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state/clock_io_state.h"

namespace session {

inline constexpr size_t kBoundaryMax = 127;  // characters kept of the boundary
inline constexpr size_t kDateLineMax = 64;   // characters kept of a Date line

// What one header block says. `reconnect` set means nothing else was read.
struct PartHeader {
  bool reconnect = false;                // status line without "200", or with "401"
  std::optional<int32_t> part_length;    // "Content-length:" seen: -1, or the value
  std::optional<std::string> date_line;  // "Date:" line, at most 64 characters
  std::optional<std::string> boundary;   // from a multipart Content-Type line
};

// Reads a header block (the bytes before its blank line).
//  - "HTTP" present: reconnect unless "200" follows it, or when "401" does.
//  - "Content-length:" (lower-case l only): -1, then the decimal value of the
//    text that follows on its line, when there is any. A negative value other
//    than -1 is taken as -1 (not given): the part is then delimited by the
//    boundary alone instead of being searched before the buffer's start.
//  - "Date:": that line, cut to 64 characters.
//  - "Content-Type:" (preferred) or "Content-type:", and after it
//    "multipart/x-mixed-replace;boundary=": the rest of that line, cut to 127.
PartHeader ParsePartHeader(std::string_view block);

// The camera's clock and I/O states from a Date line ("Date: 2004-11-05
// 12:34:56 O_0100"). A field is present when the text between its separators
// was not empty; parsing stops at the first missing separator. `io` holds
// IOOut1, IOOut2, ImageUpload, EmailImage when "O_" follows.
struct CameraDate {
  std::optional<int32_t> year, month, day, hour, minute, second;
  std::optional<std::array<int32_t, 4>> io;
};
CameraDate ParseDateLine(std::string_view line);

// Stores the fields present, rebuilds TimeString from the six stored clock
// values ("%04d/%02d/%02d %02d:%02d:%02d"), then stores the I/O states.
void ApplyCameraDate(const CameraDate& date, ClockIo& clock);

// The decimal value of a text, read as the control has always read numbers:
// leading blanks skipped, an optional sign, then digits up to the first
// non-digit; 0 when no digit follows. Saturates at the 32-bit range.
int32_t DecimalValue(std::string_view text);

}  // namespace session
