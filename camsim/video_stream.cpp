/*
 * Builds the pieces of a multipart JPEG stream as strings and leaves sending to the caller. The
 * head already ends with the first delimiter and each part with the next one, so a stream is one
 * head followed by parts back to back.
 */
#include "camsim/video_stream.h"

#include <cstdio>

namespace camsim {

std::string VideoResponseHead(std::string_view boundary, std::string_view delimiter_text) {
  return "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=" + std::string(boundary) +
         "\r\n\r\n--" + std::string(delimiter_text.empty() ? boundary : delimiter_text) + "\r\n";
}

std::string WrongBoundary(std::string_view boundary) {
  std::string wrong(boundary.empty() ? "-" : boundary);
  // The result differs in its last character only: "abc" gives "abx", and "box" gives "boy".
  wrong.back() = wrong.back() == 'x' ? 'y' : 'x';
  return wrong;
}

std::string DateLine(const DateTime& t, const IoState& io) {
  char buf[96];
  // Clamps to one digit so the field keeps its width: -1 prints as 0 and 12 as 9.
  auto digit = [](int v) { return static_cast<char>('0' + (v < 0 ? 0 : v > 9 ? 9 : v)); };
  std::snprintf(buf, sizeof buf, "Date: %04d-%02d-%02d %02d:%02d:%02d O_%c%c%c%c", t.year, t.month, t.date,
                t.hour, t.minute, t.second, digit(io.out1), digit(io.out2), digit(io.upload),
                digit(io.email));
  return buf;
}

std::string VideoPart(std::string_view jpeg, std::string_view boundary, const DateTime& t, const IoState& io,
                      const PartShape& shape) {
  std::string body(jpeg);
  // Padding precedes Content-length, which therefore counts it.
  if (shape.pad_to > body.size()) body.resize(shape.pad_to, '\0');
  std::string part = "Content-type: image/jpeg\r\n";
  if (shape.with_length) part += "Content-length: " + std::to_string(body.size()) + "\r\n";
  part += DateLine(t, io) + "\r\n\r\n";
  part += body;
  part += "\r\n--";
  part += shape.delimiter_text.empty() ? std::string(boundary) : shape.delimiter_text;
  part += "\r\n";
  return part;
}

}  // namespace camsim
