// FixedText<N>: a text field of N bytes (terminator included), as the control
// keeps its strings. A longer text is cut at N-1 bytes, so nothing can
// overflow. Each field carries its own small lock: the host thread writes
// texts that worker threads read, and every read is a copy taken under it.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace session {

template <size_t N>
class FixedText {
  static_assert(N >= 2, "a text field holds at least one character");

 public:
  static constexpr size_t kCapacity = N - 1;  // characters it can hold

  FixedText() = default;
  explicit FixedText(std::string_view initial) { set(initial); }
  FixedText(const FixedText&) = delete;
  FixedText& operator=(const FixedText&) = delete;

  // Stores the text up to its first zero byte, cut to the field.
  void set(std::string_view s) {
    if (auto z = s.find('\0'); z != std::string_view::npos) s = s.substr(0, z);
    if (s.size() > kCapacity) s = s.substr(0, kCapacity);
    std::lock_guard<std::mutex> lock(mu_);
    text_.assign(s);
  }
  void clear() { set({}); }
  std::string get() const {
    std::lock_guard<std::mutex> lock(mu_);
    return text_;
  }
  bool empty() const {
    std::lock_guard<std::mutex> lock(mu_);
    return text_.empty();
  }
  size_t size() const {
    std::lock_guard<std::mutex> lock(mu_);
    return text_.size();
  }

 private:
  mutable std::mutex mu_;
  std::string text_;
};

}  // namespace session
