// The picture stream's answer head for the wire trace (tavik --verbose).
// Stream thread only.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "platform/net/wire_trace.h"

namespace session {

// The answer's head for the wire trace, shown once it is whole (or when it
// runs past any head's size), however the reads cut it. Costs nothing while
// no trace is on.
class AnswerHeadTrace {
 public:
  explicit AnswerHeadTrace(const std::string& peer) : peer_(peer) {}
  void clear() {
    bytes_.clear();
    done_ = false;
  }
  void Add(std::span<const uint8_t> b) {
    if (done_ || !net::WireTraceOn()) return;
    bytes_.append(reinterpret_cast<const char*>(b.data()), std::min(b.size(), kMax - bytes_.size()));
    if (bytes_.find("\r\n\r\n") == std::string::npos && bytes_.size() < kMax) return;
    net::TraceReceived(
        peer_, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()));
    done_ = true;
    bytes_.clear();
  }

 private:
  static constexpr size_t kMax = 2048;
  const std::string& peer_;
  std::string bytes_;
  bool done_ = false;
};

}  // namespace session
