// The web-form family's requests and answers as pure functions over bytes:
// the two request shapes (HTTP/1.1 form post, HTTP/1.0 page fetch) with their
// browser-like header set and no Authorization, the URL encoding of host
// values placed in a form body, the verdicts on an answer, and the readers
// of the port page and the video page.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "transport/target.h"

namespace family4xx {

inline constexpr std::string_view kBrowserAgent = "Mozilla/4.0(compatible; MSIE 6.0; Windows)";
inline constexpr std::string_view kLoginPath = "/goform/formLogin";
inline constexpr std::string_view kAudioOnPath = "/goform/Play_Audio_On";
inline constexpr std::string_view kLoginPagePath = "/web/login.asp";
inline constexpr std::string_view kPortPagePath = "/web/maintenance/set_port.asp";
inline constexpr std::string_view kVideoPagePath = "/web/advanced/adv_video_image.asp";

// application/x-www-form-urlencoded value: letters, digits and "-._~" as
// they are, every other byte as %XX (so "&", "=", CR and LF cannot add
// fields or lines).
std::string FormEncode(std::string_view value);

// "POST <path> HTTP/1.1" (or the proxy form), Content-type, User-Agent,
// Content-Length of the body, blank line, body, and a CR LF not counted.
// nullopt when the request would not fit the 1024-byte request buffer.
std::optional<std::string> BuildFormPost(const transport::Target& target, std::string_view path,
                                         std::string_view body);
// "GET <path> HTTP/1.0" (or the proxy form), User-Agent, blank line.
std::optional<std::string> BuildPageFetch(const transport::Target& target, std::string_view path);

// A form post's answer: the camera redirects (302) to "error.asp" when it
// refuses.
enum class FormVerdict {
  kAccepted,
  kRefused,   // pVal 0, ErrCode unchanged
  kBadAnswer  // no header end or no 302: pVal 0, ErrCode 15
};
FormVerdict JudgeFormAnswer(std::string_view answer);

// A page fetch's answer: served when it has a header end, no "404"
// anywhere, and a "200".
bool PageServed(std::string_view answer);

// Values of the port page. A field that is missing, whose value="
// begins 40 or more characters after its name, or whose value is
// unterminated or 128 characters or longer, gets its default.
struct Ports4xx {
  int32_t control;  // f_AV_Control, default 5000
  int32_t stream;   // f_AV_Stream, default 5001
  int32_t viewer;   // f_IP_VIEWER, default 5100
};
Ports4xx ParsePortPage(std::string_view page);

// The location text of the video page (value of f_WIS_LOCATION); nullopt
// when the field, its value, or its closing quote is missing, or the value
// is 128 characters or longer.
std::optional<std::string> ParseLocation(std::string_view page);

}  // namespace family4xx
