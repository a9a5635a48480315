#include "session/stream_failure.h"

#include <cstring>

namespace session {

std::string PeerText(std::string_view host, int port) {
  return std::string(host) + ":" + std::to_string(port);
}

std::optional<Failure> ConnectFailure(const net::ConnectError& e, std::string where, int timeout_s) {
  using K = net::ConnectError;
  std::string errno_text = e.os_error ? std::strerror(e.os_error) : "";
  switch (e.kind) {
    case K::kCancelled:
    case K::kNone:
      return std::nullopt;
    case K::kUnresolved:
      return Failure{Cause::kUnresolved, std::move(where), {}};
    case K::kRefused:
      return Failure{Cause::kRefused, std::move(where), {}};
    case K::kTimedOut:
      return Failure{Cause::kTimedOut, std::move(where),
                     timeout_s > 0 ? "no connection within " + std::to_string(timeout_s) + " s" : ""};
    case K::kBadPort:
      return Failure{Cause::kNetwork, std::move(where), "no such port"};
    case K::kOther:
      break;
  }
  return Failure{Cause::kNetwork, std::move(where), errno_text};
}

std::optional<Failure> AnswerFailure(std::string_view bytes, std::string where) {
  if (bytes.substr(0, 5) != "HTTP/") return std::nullopt;
  size_t eol = bytes.find("\r\n");
  if (eol == std::string_view::npos) return std::nullopt;  // the status line is not all in yet
  std::string_view line = bytes.substr(0, eol);
  size_t blank = line.find(' ');
  std::string_view code = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1, 3);
  if (code == "200") return std::nullopt;
  if (code == "401") return Failure{Cause::kLoginRefused, std::move(where), std::string(line)};
  return Failure{Cause::kBadAnswer, std::move(where), std::string(line)};
}

Failure SilenceFailure(int seconds, std::string where) {
  return Failure{Cause::kTimedOut, std::move(where), "no pictures within " + std::to_string(seconds) + " s"};
}

Failure GreetingFailure(picture_protocol::GreetingState::End end, std::string where) {
  using E = picture_protocol::GreetingState::End;
  switch (end) {
    case E::kRefused:
      return Failure{Cause::kLoginRefused, std::move(where), "greeting answer refused"};
    case E::kUnknownCode:
      return Failure{Cause::kBadAnswer, std::move(where), "unknown greeting code"};
    case E::kShortRead:
    case E::kGranted:
      break;
  }
  return Failure{Cause::kBadAnswer, std::move(where), "greeting cut short"};
}

}  // namespace session
