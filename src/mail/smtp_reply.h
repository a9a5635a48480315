// SmtpReplyReader: cuts SMTP replies (RFC 5321 4.2) out of the bytes a server
// sends, in whatever pieces they arrive. A reply is one or more lines
// "ddd-text" ending with a line "ddd text" (or just "ddd"); lines end in
// CR LF, a bare LF is taken too. Never touches a socket.
#pragma once
#include <string>
#include <string_view>

namespace mail {

class SmtpReplyReader {
 public:
  static constexpr size_t kMaxReply = 64 * 1024;  // longer: the server is broken

  enum class State { kNeedMore, kDone, kBad };

  // Adds received bytes; kDone once a whole reply is in hand (its code and
  // last line are then readable), kBad on a line that is no reply line or a
  // reply longer than kMaxReply. Bytes after the reply are kept for the next.
  State Feed(std::string_view bytes);
  // Looks again at the bytes kept, after Next().
  State Parse();
  // Drops the finished reply, keeping what followed it.
  void Next();

  int code() const { return code_; }
  const std::string& last_line() const { return last_line_; }
  // True when a line of the finished reply says `keyword` (an EHLO
  // extension such as "STARTTLS"), case aside.
  bool HasKeyword(std::string_view keyword) const;

 private:
  std::string buf_;
  size_t scanned_ = 0;  // bytes of buf_ already cut into lines of this reply
  int code_ = 0;
  std::string last_line_;
  std::string keywords_;  // each line's first word after the code, upper case, '\n' after each
  bool done_ = false;
};

}  // namespace mail
