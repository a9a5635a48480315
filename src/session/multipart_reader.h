// The reader of the HTTP picture stream: a state machine over the bytes a
// connection delivers, fed chunks of any size. It never touches a socket; the
// stream thread feeds it and acts on its events, and tests feed it scripted
// or random chunks.
//
// Model (the reader as the control has always worked): a collection buffer
// of received bytes not yet consumed (at most 150000), a scan position where
// the next header search starts, a phase (1 request to send, 2 response
// header awaited, 0 parts), the part length (-1: not given) and the
// boundary. Each Step() classifies the bytes from the scan position once:
//  - no "\r\n\r\n" after the scan position: data;
//  - one found fewer than 10 bytes after it: the scan position moves on by 4;
//  - else phase 2 looks for "200" (and the phase becomes 0), phase 0 for
//    "image": when the keyword sits before the blank line, the bytes up to it
//    are a header block (read by ParsePartHeader and dropped with the blank
//    line); otherwise data. A response block without "200" is reported
//    (kNoStatus): in phase 0 the same bytes are classified again.
// Data ends at the boundary: with a part length L, once L + boundary + 6
// bytes are held, searched from offset L; without one, searched in all bytes
// held (zero bytes included); a length of 0 never completes. The boundary
// counts only with two bytes after it. The picture is every byte up to and
// including the first byte after the boundary; 101..149999 bytes are handed
// on, others dropped; the picture and one more byte leave the buffer. Until a
// boundary is known no part ends (so an answer without one, such as a 401
// page, is held as data until the stream reconnects).
//
// Feed() takes the bytes of one receive and runs every step they make
// possible in the order the bytes arrived, as if they had come one at a time:
// a picture is cut as soon as its boundary and the two bytes after it are
// in, before the next part's header (whose blank line would otherwise be
// classified first and swallow the picture). So the outcome does not depend
// on how the connection splits the stream. Searches remember how far they
// got, so a picture arriving in many small pieces costs linear time.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "session/multipart_header.h"

namespace session {

class MultipartReader {
 public:
  static constexpr size_t kCollectLimit = 150000;  // more held without a picture: reconnect
  static constexpr size_t kMinPicture = 101;
  static constexpr size_t kMaxPicture = 149999;
  enum Phase : int32_t { kParts = 0, kRequest = 1, kResponse = 2 };

  struct Event {
    enum Kind {
      kNothing,     // nothing to classify, or data whose boundary is not in yet
      kAdvanced,    // blank line too close to the scan position: moved on by 4
      kHeader,      // a header block was read and dropped (`header`)
      kReconnect,   // a status line without "200" or with "401"
      kPicture,     // `picture` is a complete picture, 101..149999 bytes
      kDropped,     // a delimited part out of range was dropped
      kZeroLength,  // the part length is 0: the part never completes
      kNoStatus,    // the response's block had no "200": it stays as data, the phase is now 0
    } kind = kNothing;
    PartHeader header;                 // kHeader, kReconnect
    std::span<const uint8_t> picture;  // kPicture: valid until the next call
    size_t length = 0;                 // kPicture, kDropped: bytes of the part
  };

  MultipartReader() { buf_.reserve(kCollectLimit + 4096); }

  // A new connection: phase 1, nothing held, part length -1, no boundary.
  void Reset();
  // The request went out: phase 2, nothing held, scan position 0.
  void RequestSent();

  // The stream's way in: appends the bytes and calls on_event for every
  // event but kNothing, in arrival order (see above). on_event returns false
  // to stop; Feed then returns false, as it does after kReconnect (the
  // caller reconnects and Resets). A picture's span is valid during its
  // call only.
  template <class OnEvent>
  bool Feed(std::span<const uint8_t> bytes, OnEvent&& on_event);
  // True when more than 150000 bytes are held without a complete picture
  // (the caller reconnects).
  bool OverLimit() const { return visible_ > kCollectLimit; }

  // Single steps, for tests of the rules: Append makes all bytes visible at
  // once; Step classifies the bytes from the scan position once. Append
  // returns !OverLimit().
  bool Append(std::span<const uint8_t> bytes);
  // True when more than 2 visible bytes lie beyond the scan position.
  bool CanStep() const { return visible_ > scan_ + 2; }
  Event Step();

  Phase phase() const { return phase_; }
  size_t held() const { return buf_.size() - begin_; }
  size_t scan_position() const { return scan_; }
  int32_t part_length() const { return part_length_; }
  const std::string& boundary() const { return boundary_; }

 private:
  const uint8_t* data() const { return buf_.data() + begin_; }
  void Drop(size_t n);  // from the front; scan position and searches restart
  void Add(std::span<const uint8_t> bytes);
  size_t FirstBlankLine();   // first "\r\n\r\n" at or after scan_ in all bytes held
  size_t DataStart() const;  // where the boundary search starts
  size_t FirstBoundary();    // first boundary at or after DataStart() in all bytes held
  size_t NextRevealPoint();  // the next visible count at which a step can change
  Event Data();

  std::vector<uint8_t> buf_;
  size_t begin_ = 0;  // dropped bytes still in front of buf_
  size_t scan_ = 0;
  size_t visible_ = 0;  // bytes (from data()) that steps may look at
  Phase phase_ = kRequest;
  int32_t part_length_ = -1;
  std::string boundary_;
  // Search memory, relative to data(); reset when the front is dropped.
  size_t blank_at_ = SIZE_MAX;     // a known "\r\n\r\n" (the first from any scan_ up to it)
  size_t blank_from_ = 0;          // no "\r\n\r\n" starts in [scan_, blank_from_)
  size_t boundary_at_ = SIZE_MAX;  // the first boundary from DataStart(), when known
  size_t boundary_from_ = 0;       // no boundary starts in [DataStart(), boundary_from_)
};

template <class OnEvent>
bool MultipartReader::Feed(std::span<const uint8_t> bytes, OnEvent&& on_event) {
  Add(bytes);
  for (;;) {
    while (CanStep()) {
      Event ev = Step();
      if (ev.kind == Event::kNothing) break;
      if (!on_event(ev) || ev.kind == Event::kReconnect) return false;
      if (ev.kind == Event::kZeroLength) break;
    }
    if (visible_ == held()) return true;
    // Bytes come in as one at a time; with more than 150000 held and no
    // step possible before, the stream reconnects (so a part too long to be
    // a picture ends the connection rather than being cut and dropped).
    visible_ = std::min(NextRevealPoint(), kCollectLimit + 1);
    if (OverLimit()) return false;
  }
}

}  // namespace session
