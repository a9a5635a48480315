/*
 * Appends received bytes to one buffer and cuts whole lines from it, remembering how far it got,
 * so a reply split over several Feed calls resumes at its first unfinished line. A finished reply
 * stays readable, and Parse keeps answering kDone, until Next drops it. Parse must then run again,
 * as the next reply may already be in the buffer.
 */
#include "mail/smtp_reply.h"

namespace mail {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

SmtpReplyReader::State SmtpReplyReader::Feed(std::string_view bytes) {
  buf_.append(bytes);
  return Parse();
}

SmtpReplyReader::State SmtpReplyReader::Parse() {
  if (done_) return State::kDone;
  for (;;) {
    size_t lf = buf_.find('\n', scanned_);
    if (lf == std::string::npos) return buf_.size() > kMaxReply ? State::kBad : State::kNeedMore;
    std::string_view line(buf_.data() + scanned_, lf - scanned_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    scanned_ = lf + 1;
    if (scanned_ > kMaxReply) return State::kBad;
    if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return State::kBad;
    if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return State::kBad;
    for (size_t i = 4; i < line.size() && line[i] != ' '; ++i)
      keywords_ += line[i] >= 'a' && line[i] <= 'z' ? char(line[i] - 'a' + 'A') : line[i];
    // This end mark and the '\n' HasKeyword puts in front let only whole words match: "250-AUTH
    // LOGIN" adds "AUTH\n", which a search for "AUT" misses.
    keywords_ += '\n';
    if (line.size() > 3 && line[3] == '-') continue;
    code_ = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    last_line_.assign(line);
    done_ = true;
    return State::kDone;
  }
}

bool SmtpReplyReader::HasKeyword(std::string_view keyword) const {
  std::string want(1, '\n');
  for (char c : keyword) want += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
  want += '\n';
  return ('\n' + keywords_).find(want) != std::string::npos;
}

void SmtpReplyReader::Next() {
  buf_.erase(0, scanned_);
  scanned_ = 0;
  code_ = 0;
  last_line_.clear();
  keywords_.clear();
  done_ = false;
}

}  // namespace mail
