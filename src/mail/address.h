// Texts of the mail settings made safe for the SMTP commands and the message
// headers. The settings come from the host unchecked; a CR or LF in them must
// never start a new command or header line.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

// The text up to its first CR or LF.
std::string CutAtLineBreak(std::string_view text);

// The recipients of a SendTo text: items separated by commas, line breaks or
// tabs, with surrounding spaces removed; empty items are dropped.
std::vector<std::string> SplitRecipients(std::string_view text);

// The bare address of an item ("Name <a@b>" or "a@b") for MAIL FROM and
// RCPT TO. No value when the address holds a space, a control character or
// an angle bracket: such a text could add parameters to the command. An empty
// item gives an empty address (the null reverse path).
std::optional<std::string> EnvelopeAddress(std::string_view item);

// MailServer as "host" or "host:port"; the port is default_port when none is
// given. No value for an empty host or a port that is not 1..65535.
struct ServerAddress {
  std::string host;
  int port = 25;
};
std::optional<ServerAddress> ParseServer(std::string_view text, int default_port);

// The file name of an attachment path (after the last '/' or '\'), cut at a
// line break.
std::string AttachmentName(std::string_view path);

}  // namespace mail
