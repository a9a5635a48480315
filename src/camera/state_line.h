// The HTTP-mode state line, the body of the answer to GET /IOCONTROL.CGI:
//   Trigger1=<o1>&Trigger2=<o2>&ImageUpload=<u>[&ImageEmail=<e>]
//   &CurrentTime=<year>-<month>-<day> <hour>:<minute>:<second>\r\n
// The keys come in this order. A parser of bytes: no socket.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace camera {

inline constexpr size_t kStateValueLimit = 127;  // characters of one value

struct StateLine {
  int32_t Trigger1 = 0, Trigger2 = 0, ImageUpload = 0;
  std::optional<int32_t> ImageEmail;  // only when the key was there and looked for
  int32_t Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// Parses the line starting at the first "Trigger1=" in text. Each value is
// the text between its key and the next expected key or separator, read as a
// decimal number (leading digits; none gives 0). With look_for_image_email
// false, "&ImageEmail=" is not looked for and the text up to "&CurrentTime="
// is the upload value. nullopt (a bad answer) when "Trigger1=", a later key
// or separator is missing, or a value is longer than kStateValueLimit.
std::optional<StateLine> ParseStateLine(std::string_view text, bool look_for_image_email);

// "%d/%02d/%02d %02d:%02d:%02d" of year, month, day, hour, minute, second.
std::string StateTimeString(const StateLine& s);

}  // namespace camera
