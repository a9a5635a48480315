// A picture connection whose camera side is a fixed byte string, delivered
// in segments of sizes given by the harness (cycled): what a TCP camera sends
// and how the network cuts it. Sends are kept for the harness to look at.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "session/picture_protocol.h"

namespace fuzz {

class ByteLink : public session::picture_protocol::PictureLink {
 public:
  ByteLink(std::string camera, std::vector<size_t> segments)
      : camera_(std::move(camera)), segments_(std::move(segments)) {}

  void ClearReceive() override {}  // the camera answers only after each request
  bool Send(std::span<const uint8_t> bytes) override {
    sent_.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }
  size_t ReceiveExact(std::span<uint8_t> out, int) override {
    size_t got = 0;
    while (got < out.size()) {
      const int n = ReceiveOnce(out.subspan(got), 0);
      if (n <= 0) break;
      got += size_t(n);
    }
    return got;
  }
  int ReceiveOnce(std::span<uint8_t> out, int) override {
    const size_t segment = segments_.empty() ? out.size() : segments_[next_++ % segments_.size()];
    const size_t n = std::min({out.size(), segment, camera_.size() - at_});
    std::memcpy(out.data(), camera_.data() + at_, n);
    at_ += n;
    return int(n);  // 0 once the camera has nothing more: a time-out
  }

  bool drained() const { return at_ == camera_.size(); }
  const std::vector<std::string>& sent() const { return sent_; }

 private:
  std::string camera_;
  std::vector<size_t> segments_;
  size_t next_ = 0, at_ = 0;
  std::vector<std::string> sent_;
};

}  // namespace fuzz
