/*
 * Makes the bytes of one mail in two steps. BuildMessage joins headers and MIME parts into lines
 * ended by CR LF, and DotStuff then prepares the finished message for DATA. DotStuff must run
 * exactly once, since a second pass would double the dots again. Date, boundary and charset come
 * in as plain values; the functions at the end obtain them from the clock, the random device and
 * the environment, which keeps those out of the builder.
 */
#include "mail/message.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "mail/address.h"
#include "mail/encoding.h"

namespace mail {
namespace {

// Any line end (CR LF, lone CR, lone LF) as CR LF; the text ends with one.
std::string CrlfLines(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      // CR LF counts as one line end, so "a\r\n\rb" becomes "a", an empty line and "b".
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  // An empty text becomes a single CR LF. The boundary that follows the text has to start on a
  // line of its own.
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return out;
}

// A quoted-string of a MIME parameter.
std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string BuildMessage(const MessageParts& p) {
  std::string to;
  for (const auto& r : p.to) {
    std::string one = CutAtLineBreak(r);
    // A recipient with nothing before its line break is skipped, which keeps a stray comma out of
    // the list.
    if (one.empty()) continue;
    if (!to.empty()) to += ", ";
    to += one;
  }
  const std::string name = CutAtLineBreak(p.attachment_name);
  const std::string dash = "--" + p.boundary;

  std::string m;
  m += "From: " + CutAtLineBreak(p.from) + "\r\n";
  m += "To: " + to + "\r\n";
  m += "Subject: " + EncodedWords(CutAtLineBreak(p.subject), p.charset) + "\r\n";
  m += "Date: " + p.date + "\r\n";
  m += "MIME-Version: 1.0\r\n";
  m += "Content-Type: multipart/mixed; boundary=" + Quoted(p.boundary) + "\r\n";
  m += "\r\n";
  m += "This is a multi-part message in MIME format.\r\n";
  m += dash + "\r\n";
  const std::string text = CrlfLines(p.text);
  if (IsAscii(text)) {
    m += "Content-Type: text/plain; charset=\"us-ascii\"\r\n";
    m += "Content-Transfer-Encoding: 7bit\r\n\r\n";
    m += text;
  } else {
    m += "Content-Type: text/plain; charset=" + Quoted(p.charset) + "\r\n";
    m += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    m += QuotedPrintable(text);
  }
  if (!name.empty()) {
    m += dash + "\r\n";
    m += "Content-Type: application/octet-stream; name=" + Quoted(name) + "\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    m += "Content-Disposition: attachment; filename=" + Quoted(name) + "\r\n\r\n";
    m += Base64Lines(p.attachment);
  }
  m += dash + "--\r\n";
  return m;
}

std::string DotStuff(std::string_view message) {
  std::string out;
  out.reserve(message.size() + message.size() / 64 + 8);
  bool line_start = true;
  for (char c : message) {
    // line_start is true at the outset, so a dot that opens the message is doubled too.
    if (line_start && c == '.') out += '.';
    out += c;
    line_start = c == '\n';
  }
  // The closing dot ends the data only when it stands alone on its line, so an unfinished last
  // line is ended first.
  if (!line_start) out += "\r\n";
  out += ".\r\n";
  return out;
}

std::string Rfc822Date(const std::tm& t, long gmtoff_s) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char sign = gmtoff_s < 0 ? '-' : '+';
  // The sign is taken off before dividing: -12600 seconds gives 210 minutes, which prints as
  // -0330.
  const long off = (gmtoff_s < 0 ? -gmtoff_s : gmtoff_s) / 60;
  char buf[64];
  // The double modulo brings day and month into their tables' range, so a tm_wday of -1 picks
  // index 6, Sat.
  std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[(t.tm_wday % 7 + 7) % 7],
                t.tm_mday, kMonths[(t.tm_mon % 12 + 12) % 12], t.tm_year + 1900, t.tm_hour, t.tm_min,
                t.tm_sec, sign, off / 60, off % 60);
  return buf;
}

std::string Rfc822DateNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return Rfc822Date(local, local.tm_gmtoff);
}

std::string NewBoundary() {
  std::random_device rd;
  char buf[64];
  std::snprintf(buf, sizeof buf, "----=_NextPart_%08X.%08X%08X", rd(), rd(), rd());
  return buf;
}

std::string SystemCharset() {
  const char* cp = std::getenv("TAVIK_CODEPAGE");
  // A variable that is set but empty counts as unset.
  return cp && *cp ? cp : "windows-1252";
}

}  // namespace mail
