// The bytes of the camera's /VIDEO.CGI answer: the response head and one part
// per picture. Pure functions, so the exact stream shape is testable alone.
//
//   HTTP/1.0 200 OK\r\n
//   Content-Type: multipart/x-mixed-replace;boundary=<b>\r\n\r\n
//   --<b>\r\n
//   then per picture a part, closed by the delimiter line so that each
//   picture is complete the moment it is sent:
//   Content-type: image/jpeg\r\n
//   Content-length: <n>\r\n            (lower-case l, as the cameras send it)
//   Date: YYYY-MM-DD hh:mm:ss O_abcd\r\n  (outputs 1, 2, upload, e-mail)
//   \r\n
//   <n JPEG bytes>\r\n
//   --<b>\r\n
#pragma once

#include <string>
#include <string_view>

#include "camsim/camera_state.h"

namespace camsim {

struct PartShape {
  bool with_length = true;     // false: no Content-length line
  std::string delimiter_text;  // boundary text written in the part line; "" = the announced one
  size_t pad_to = 0;           // pad the picture with zero bytes to this size
};

// A delimiter that does not match `boundary`: the same text with its last
// character changed, so no search for the boundary finds it (the wrong
// boundary fault).
std::string WrongBoundary(std::string_view boundary);

// The head and the first delimiter line ("--" + delimiter, or the boundary).
std::string VideoResponseHead(std::string_view boundary, std::string_view delimiter_text = {});
std::string DateLine(const DateTime& t, const IoState& io);  // "Date: ... O_abcd" without CR LF
std::string VideoPart(std::string_view jpeg, std::string_view boundary, const DateTime& t, const IoState& io,
                      const PartShape& shape = {});

}  // namespace camsim
