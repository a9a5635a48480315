// How an exchange reads its answer. Every style stops at `room` bytes; the
// answer buffer holds one more, a zero byte after what was received.
//
//  - until quiet: waits up to first_wait_s for the first byte, then reads
//    until the connection has been quiet for idle_limit_100ms x 100 ms, the
//    peer has closed (three empty reads 100 ms apart) or a read fails;
//  - exact: reads until `room` bytes are in, waiting up to wait_s before
//    each read (at most net::SocketClient::kMaxExactReads reads);
//  - until complete: reads what comes until needed(bytes in hand) says the
//    answer can be judged, the peer closes, or total_wait_ms have passed
//    since the request went out, so a peer that trickles bytes cannot hold
//    the caller longer.
//
// Before the request goes out, what the connection has already received is
// dropped, unless keep_received: then it is the front of the answer (on a
// fresh connection that is what the peer says first, such as the greeting a
// TCP-mode camera sends on every connection).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace transport {

struct ReadPolicy {
  enum class Style { kUntilQuiet, kExact, kUntilComplete };
  Style style = Style::kUntilQuiet;
  size_t room = 1023;
  int idle_limit_100ms = 30;
  int first_wait_s = 5;
  int wait_s = 3;
  int total_wait_ms = 30000;
  bool keep_received = false;
  // How many bytes must be in hand before what has come can be judged.
  std::function<size_t(std::span<const uint8_t>)> needed;

  static ReadPolicy UntilQuiet(size_t room, int idle_limit_100ms, int first_wait_s) {
    ReadPolicy p;
    p.room = room;
    p.idle_limit_100ms = idle_limit_100ms;
    p.first_wait_s = first_wait_s;
    return p;
  }
  static ReadPolicy Exact(size_t room, int wait_s) {
    ReadPolicy p;
    p.style = Style::kExact;
    p.room = room;
    p.wait_s = wait_s;
    return p;
  }
  static ReadPolicy UntilComplete(size_t room, int total_wait_ms,
                                  std::function<size_t(std::span<const uint8_t>)> needed) {
    ReadPolicy p;
    p.style = Style::kUntilComplete;
    p.room = room;
    p.total_wait_ms = total_wait_ms;
    p.needed = std::move(needed);
    return p;
  }

  // The limit a "nothing received" ran into, in milliseconds.
  int64_t FirstDataLimitMs() const {
    switch (style) {
      case Style::kUntilQuiet:
        return int64_t(first_wait_s) * 1000;
      case Style::kExact:
        return int64_t(wait_s) * 1000;
      case Style::kUntilComplete:
        break;
    }
    return total_wait_ms;
  }
};

}  // namespace transport
