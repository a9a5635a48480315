// The camera's parsers for what a client sends: the request head and the
// small form bodies of /IOCONTROL.CGI. They take bytes and never touch a socket.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace camsim {

struct RequestHead {
  std::string method;   // "GET"
  std::string target;   // "/IOCONTROL.CGI?CGIQUaere=Reset"
  std::string path;     // "/IOCONTROL.CGI" (also for a target in the proxy form "HTTP://host:port/...")
  std::string query;    // "CGIQUaere=Reset"
  std::string version;  // "HTTP/1.0"
  std::map<std::string, std::string> headers;  // names lower-cased, values trimmed
  std::optional<size_t> content_length;        // nullopt when absent or not a number
  std::string Header(const std::string& lower_name) const;
};

// Parses the bytes up to (not including) the blank line. nullopt when the
// request line lacks its three parts.
std::optional<RequestHead> ParseRequestHead(std::string_view head);

// Splits "a=1&b=2 \r\n\r\n" into keys and values (values trimmed of blanks,
// CR and LF). A key without "=" maps to "".
std::map<std::string, std::string> ParseForm(std::string_view body);

// Reads a decimal integer (optional sign, leading blanks); nullopt if no digit.
std::optional<int> ParseInt(std::string_view text);

}  // namespace camsim
