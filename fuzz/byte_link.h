// A camera connection whose camera side is a fixed byte string, delivered
// in segments of sizes given by the harness (cycled): what a TCP camera sends
// and how the network cuts it. Sends are kept for the harness to look at.
// One template over the two link interfaces the TCP exchanges run on.
#pragma once
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "camera/tcp_link.h"
#include "session/picture_protocol.h"

namespace fuzz {

template <class Link>
class BasicByteLink : public Link {
 public:
  BasicByteLink(std::string camera, std::vector<size_t> segments)
      : camera_(std::move(camera)), segments_(std::move(segments)) {}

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
  size_t read() const { return at_; }  // camera bytes taken so far
  const std::string& camera() const { return camera_; }
  const std::vector<std::string>& sent() const { return sent_; }

 private:
  std::string camera_;
  std::vector<size_t> segments_;
  size_t next_ = 0, at_ = 0;
  std::vector<std::string> sent_;
};

// The picture connection of the TCP picture protocol.
class ByteLink : public BasicByteLink<session::picture_protocol::PictureLink> {
 public:
  using BasicByteLink::BasicByteLink;
  void ClearReceive() override {}  // the camera answers only after each request
};

// The real-time connection of a TCP-mode camera.
using TcpByteLink = BasicByteLink<camera::TcpLink>;

}  // namespace fuzz
