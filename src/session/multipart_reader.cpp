#include "session/multipart_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace session {
namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";
constexpr size_t kNpos = SIZE_MAX;

// First occurrence of `needle` in [from, size) of `hay`, or kNpos. An empty
// needle is never found: before the response header has named a boundary no
// part can be delimited (a plain byte loop "finds" it at once and so chews
// the stream two bytes at a time: a response header that arrived in two
// pieces would be eaten and the stream would never recover).
size_t Find(const uint8_t* hay, size_t size, size_t from, std::string_view needle) {
  if (from > size || needle.empty()) return kNpos;
  // string_view's search skips to candidates with memchr: several times
  // faster than memmem on picture data, where the needle's first byte is rare.
  const std::string_view h(reinterpret_cast<const char*>(hay), size);
  const size_t at = h.find(needle, from);
  return at == std::string_view::npos ? kNpos : at;
}

}  // namespace

void MultipartReader::Reset() {
  buf_.clear();
  begin_ = 0;
  phase_ = kRequest;
  part_length_ = -1;
  boundary_.clear();
  Drop(0);
}

void MultipartReader::RequestSent() {
  phase_ = kResponse;
  Drop(held());
}

void MultipartReader::Add(std::span<const uint8_t> bytes) {
  if (begin_ > 0 && (begin_ >= buf_.size() / 2 || buf_.size() + bytes.size() > buf_.capacity())) {
    // Compact: offsets are relative to the first unconsumed byte, so the
    // search memory stays valid.
    buf_.erase(buf_.begin(), buf_.begin() + std::ptrdiff_t(begin_));
    begin_ = 0;
  }
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
}

bool MultipartReader::Append(std::span<const uint8_t> bytes) {
  Add(bytes);
  visible_ = held();
  return !OverLimit();
}

void MultipartReader::Drop(size_t n) {
  begin_ += std::min(n, held());
  visible_ -= std::min(n, visible_);
  if (begin_ == buf_.size()) {
    buf_.clear();
    begin_ = 0;
    visible_ = 0;
  }
  scan_ = 0;
  blank_at_ = kNpos;
  blank_from_ = 0;
  boundary_at_ = kNpos;
  boundary_from_ = 0;
}

size_t MultipartReader::FirstBlankLine() {
  if (blank_at_ != kNpos && blank_at_ >= scan_) return blank_at_;
  size_t from = std::max(scan_, blank_from_);
  size_t at = Find(data(), held(), from, kBlankLine);
  if (at == kNpos)
    blank_from_ = std::max(from, held() >= 3 ? held() - 3 : 0);  // may still start in the last 3
  else
    blank_at_ = at;
  return at;
}

size_t MultipartReader::DataStart() const { return part_length_ > 0 ? size_t(part_length_) : 0; }

size_t MultipartReader::FirstBoundary() {
  if (boundary_at_ != kNpos) return boundary_at_;
  size_t from = std::max(DataStart(), boundary_from_);
  size_t at = Find(data(), held(), from, boundary_);
  if (at == kNpos) {
    size_t keep = boundary_.empty() ? 0 : boundary_.size() - 1;  // may still start there
    boundary_from_ = std::max(from, held() > keep ? held() - keep : 0);
  } else {
    boundary_at_ = at;
  }
  return at;
}

size_t MultipartReader::NextRevealPoint() {
  // No step runs with fewer than 3 bytes visible beyond the scan position:
  // a condition met earlier (even one met already) acts only from there.
  const size_t step_at = scan_ + 3;
  size_t next = held();
  auto consider = [&](size_t at) {
    if (at > visible_ || step_at > visible_) next = std::min(next, std::max(at, step_at));
  };
  // A blank line that becomes visible can change the classification.
  if (size_t b = FirstBlankLine(); b != kNpos) consider(b + kBlankLine.size());
  // So can a boundary whose two following bytes become visible.
  if (part_length_ != 0) {
    if (size_t at = FirstBoundary(); at != kNpos) {
      size_t ready = at + boundary_.size() + 2;
      if (part_length_ > 0) ready = std::max(ready, size_t(part_length_) + boundary_.size() + 6);
      consider(ready);
    }
  }
  return std::min(std::max(next, visible_ + 1), held());
}

MultipartReader::Event MultipartReader::Step() {
  Event ev;
  if (!CanStep()) return ev;
  size_t blank = FirstBlankLine();
  if (blank == kNpos || blank + kBlankLine.size() > visible_) return Data();
  if (blank - scan_ < 10) {
    scan_ += 4;
    ev.kind = Event::kAdvanced;
    return ev;
  }
  std::string_view keyword = "image";
  const bool response = phase_ == kResponse;
  if (response) {
    keyword = "200";
    phase_ = kParts;
  }
  // A keyword holds no CR or LF, so "at or before the blank line" means
  // within [scan, blank).
  std::string_view window(reinterpret_cast<const char*>(data()) + scan_, blank - scan_);
  if (window.find(keyword) == std::string_view::npos) {
    ev = Data();
    // The phase changed: the same bytes may now read as a part header, so
    // the caller must step again before more bytes come in.
    if (response && ev.kind == Event::kNothing) ev.kind = Event::kNoStatus;
    return ev;
  }

  std::string_view block(reinterpret_cast<const char*>(data()), blank);
  ev.header = ParsePartHeader(block);
  if (ev.header.reconnect) {
    ev.kind = Event::kReconnect;
    return ev;
  }
  if (ev.header.part_length) part_length_ = *ev.header.part_length;
  if (ev.header.boundary) boundary_ = *ev.header.boundary;
  Drop(blank + kBlankLine.size());
  ev.kind = Event::kHeader;
  return ev;
}

MultipartReader::Event MultipartReader::Data() {
  Event ev;
  if (part_length_ == 0) {
    ev.kind = Event::kZeroLength;
    return ev;
  }
  if (part_length_ > 0 && visible_ < size_t(part_length_) + boundary_.size() + 6) return ev;
  size_t at = FirstBoundary();
  // The boundary counts only with two bytes after it.
  if (at == kNpos || at + boundary_.size() + 2 > visible_) return ev;
  size_t length = at + boundary_.size() + 1;
  ev.length = length;
  if (length >= kMinPicture && length <= kMaxPicture) {
    ev.kind = Event::kPicture;
    ev.picture = std::span<const uint8_t>(data(), length);
  } else {
    ev.kind = Event::kDropped;
  }
  // The span stays valid: Drop only moves begin_; the bytes are reshaped by
  // the next Add alone.
  Drop(length + 1);
  part_length_ = -1;
  return ev;
}

}  // namespace session
