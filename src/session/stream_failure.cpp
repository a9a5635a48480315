/*
 * Turns a bad status line, a silence or a failed greeting into a Failure and keeps no state, so
 * the HTTP reader can ask again as more bytes arrive.
 */
#include "session/stream_failure.h"

#include "transport/failures.h"

namespace session {

std::optional<Failure> AnswerFailure(std::string_view bytes, std::string where) {
  if (bytes.substr(0, 5) != "HTTP/") return std::nullopt;
  size_t eol = bytes.find("\r\n");
  if (eol == std::string_view::npos) return std::nullopt;  // the status line is not all in yet
  std::string_view line = bytes.substr(0, eol);
  // In "HTTP/1.0 200 OK" the blank is at 8 and the code at 9 to 11. A line without a blank counts
  // as a failure.
  size_t blank = line.find(' ');
  if (blank != std::string_view::npos && line.substr(blank + 1, 3) == "200") return std::nullopt;
  return transport::UnexpectedStatusLine(line, std::move(where));
}

Failure SilenceFailure(int seconds, std::string where) {
  // The LL makes the product 64-bit, so a large limit cannot overflow int.
  return transport::TimedOut(std::move(where),
                             "no pictures within " + transport::LimitText(seconds * 1000LL));
}

Failure GreetingFailure(picture_protocol::GreetingState::End end, std::string where) {
  using E = picture_protocol::GreetingState::End;
  switch (end) {
    case E::kRefused:
      return transport::LoginRefused(std::move(where), "greeting answer refused");
    case E::kUnknownCode:
      return transport::BadAnswer(std::move(where), "unknown greeting code");
    case E::kShortRead:
    case E::kGranted:
      break;
  }
  // Short reads end here, as would kGranted, though RunTcp asks only after a refusal.
  return transport::BadAnswer(std::move(where), "greeting cut short");
}

}  // namespace session
