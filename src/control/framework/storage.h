// Streams and storages as the persistence interfaces see them: a stream is
// a growable byte array with a position; a storage is a set of named
// streams (names compare exactly). Not thread-safe.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace control::framework {

class ByteStream {
 public:
  ByteStream() = default;
  explicit ByteStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  // Reads up to n bytes at the position; returns how many.
  size_t Read(void* buf, size_t n) {
    size_t k = pos_ < bytes_.size() ? std::min(n, bytes_.size() - pos_) : 0;
    if (k) std::memcpy(buf, bytes_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  // Writes n bytes at the position, growing the stream as needed.
  void Write(const void* buf, size_t n) {
    if (n == 0) return;
    if (bytes_.size() < pos_ + n) bytes_.resize(pos_ + n);
    std::memcpy(bytes_.data() + pos_, buf, n);
    pos_ += n;
  }
  void Seek(size_t pos) { pos_ = pos; }
  size_t position() const { return pos_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

class Storage {
 public:
  // The stream of that name, or null when the storage has none.
  ByteStream* OpenStream(std::string_view name) {
    auto it = streams_.find(std::string(name));
    return it == streams_.end() ? nullptr : &it->second;
  }
  // A new, empty stream of that name (an existing one is emptied).
  ByteStream* CreateStream(std::string_view name) {
    ByteStream& s = streams_[std::string(name)];
    s = ByteStream();
    return &s;
  }
  const std::map<std::string, ByteStream>& streams() const { return streams_; }

 private:
  std::map<std::string, ByteStream> streams_;
};

}  // namespace control::framework
