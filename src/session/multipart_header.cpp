/*
 * Reads the text header of one part of a camera's multipart stream and carries the date in it over
 * to the shared clock fields. ParsePartHeader cuts the date line out as text, ParseDateLine splits
 * such a line into optional fields, and ApplyCameraDate writes those that are present. Text that
 * is absent leaves its field unset instead of failing the parse. Header names are matched
 * case-sensitively.
 */
#include "session/multipart_header.h"

#include <cstdio>
#include <limits>

namespace session {
namespace {

// The rest of the line that starts at `from` (up to CR LF or the block's end).
std::string_view RestOfLine(std::string_view block, size_t from) {
  std::string_view rest = block.substr(from);
  size_t end = rest.find("\r\n");
  return end == std::string_view::npos ? rest : rest.substr(0, end);
}

}  // namespace

// Stops at the first character that is not a digit, so " 42 bytes" gives 42, and text without
// digits gives 0.
int32_t DecimalValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // Clamping inside the loop keeps v far from int64 overflow however many digits follow; a
    // negative number therefore bottoms out at -2147483647.
    if (v > std::numeric_limits<int32_t>::max()) {
      v = std::numeric_limits<int32_t>::max();
      break;
    }
  }
  return int32_t(negative ? -v : v);
}

PartHeader ParsePartHeader(std::string_view block) {
  PartHeader h;
  if (size_t http = block.find("HTTP"); http != std::string_view::npos) {
    std::string_view after = block.substr(http);
    if (after.find("200") == std::string_view::npos || after.find("401") != std::string_view::npos) {
      // An early return: length, date and boundary keep their defaults when reconnect is set.
      h.reconnect = true;
      return h;
    }
  }
  constexpr std::string_view kLength = "Content-length:";
  if (size_t at = block.find(kLength); at != std::string_view::npos) {
    int32_t length = -1;
    std::string_view text = RestOfLine(block, at + kLength.size());
    // Nothing after the colon keeps -1, but text without digits gives a length of 0.
    if (!text.empty()) length = DecimalValue(text);
    h.part_length = length < 0 ? -1 : length;
  }
  if (size_t at = block.find("Date:"); at != std::string_view::npos) {
    // Starts at the name, not after it, because ParseDateLine looks for "Date:" itself.
    std::string_view line = RestOfLine(block, at);
    h.date_line = std::string(line.substr(0, kDateLineMax));
  }
  size_t type = block.find("Content-Type:");
  if (type == std::string_view::npos) type = block.find("Content-type:");
  if (type != std::string_view::npos) {
    constexpr std::string_view kMultipart = "multipart/x-mixed-replace;boundary=";
    if (size_t at = block.find(kMultipart, type); at != std::string_view::npos)
      h.boundary = std::string(RestOfLine(block, at + kMultipart.size()).substr(0, kBoundaryMax));
  }
  return h;
}

CameraDate ParseDateLine(std::string_view line) {
  CameraDate d;
  constexpr std::string_view kDate = "Date:";
  size_t pos = line.find(kDate);
  if (pos == std::string_view::npos) return d;
  pos += kDate.size();
  // Each field is the text up to its separator; a missing separator ends the
  // parse, so "Date: 2004-11" gives the year only.
  std::optional<int32_t>* fields[] = {&d.year, &d.month, &d.day, &d.hour, &d.minute, &d.second};
  const char separators[] = {'-', '-', ' ', ':', ':', ' '};
  for (int i = 0; i < 6; ++i) {
    size_t sep = line.find(separators[i], pos);
    if (sep == std::string_view::npos) break;
    // An empty field stays unset but its separator is still passed, so "2004--05 " sets year and
    // day without month.
    if (sep > pos) *fields[i] = DecimalValue(line.substr(pos, sep - pos));
    pos = sep + 1;
  }
  // Searched from where the date parse stopped, even if it broke off early. "O_10" gives {1, 0, 0,
  // 0}: missing or non-digit places count as 0.
  if (size_t o = line.find("O_", pos); o != std::string_view::npos) {
    std::array<int32_t, 4> io{};
    for (size_t i = 0; i < 4; ++i) {
      size_t at = o + 2 + i;
      char c = at < line.size() ? line[at] : '\0';
      io[i] = (c >= '0' && c <= '9') ? c - '0' : 0;
    }
    d.io = io;
  }
  return d;
}

void ApplyCameraDate(const CameraDate& d, ClockIo& clock) {
  if (d.year) clock.Year = *d.year;
  if (d.month) clock.Month = *d.month;
  if (d.day) clock.Day = *d.day;
  if (d.hour) clock.Hour = *d.hour;
  if (d.minute) clock.Minute = *d.minute;
  if (d.second) clock.Second = *d.second;
  char text[96];
  // Formatted from the clock, not from d, so fields the camera left out show their earlier values.
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", clock.Year.load(), clock.Month.load(),
                clock.Day.load(), clock.Hour.load(), clock.Minute.load(), clock.Second.load());
  clock.TimeString.set(text);
  if (d.io) {
    clock.IOOut1 = (*d.io)[0];
    clock.IOOut2 = (*d.io)[1];
    clock.ImageUpload = (*d.io)[2];
    clock.EmailImage = (*d.io)[3];
  }
}

}  // namespace session
