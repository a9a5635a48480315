// The Internet message that DATA carries: headers From, To, Subject, Date,
// MIME-Version, and a multipart/mixed body of the text part and, when there is
// one, the attachment in Base64. Pure functions: the bytes depend only on the
// parts given, so a test can compare them whole.
#pragma once
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

struct MessageParts {
  std::string from;             // header text as the host gave it
  std::vector<std::string> to;  // recipients as SendTo lists them
  std::string subject;
  std::string text;             // any line ends; sent with CR LF
  std::string attachment_name;  // empty: no attachment part
  std::string attachment;       // the file's bytes
  std::string date;             // from Rfc822Date
  std::string boundary;         // from NewBoundary; must not occur in the text
  std::string charset;          // of 8-bit text and subject (the system code page)
};

// The message, every line ended by CR LF, not yet dot-stuffed. A CR or LF in
// From, a recipient, Subject or the attachment name ends that value there, so
// it can never start a header of its own.
std::string BuildMessage(const MessageParts& parts);

// The message as DATA sends it: a line that starts with "." gets a second
// one, and the end of data ".\r\n" follows (the message ends with CR LF).
std::string DotStuff(std::string_view message);

// "Tue, 22 Dec 2026 18:31:02 +0100": the local time with its offset east of
// UTC in seconds.
std::string Rfc822Date(const std::tm& local, long gmtoff_s);
// The current local time in that form.
std::string Rfc822DateNow();

// A boundary text unlikely to occur anywhere (random).
std::string NewBoundary();

// The MIME name of the system code page (TAVIK_CODEPAGE, else windows-1252).
std::string SystemCharset();

}  // namespace mail
