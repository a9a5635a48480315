// BSTR: a length-prefixed UTF-16 string. The 32-bit byte count sits just
// before the characters and a zero character follows them. A null BSTR is a
// valid empty (absent) string.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* s);
BSTR SysAllocStringLen(const OLECHAR* s, uint32_t len);  // s may be null: zero-filled
void SysFreeString(BSTR s);
uint32_t SysStringLen(BSTR s);
uint32_t SysStringByteLen(BSTR s);

namespace com {

// Owns one BSTR; frees it on destruction.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view s) : p_(SysAllocStringLen(s.data(), uint32_t(s.size()))) {}
  static Bstr Attach(BSTR p) { Bstr b; b.p_ = p; return b; }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  Bstr(Bstr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Bstr& operator=(Bstr&& o) noexcept { if (this != &o) { SysFreeString(p_); p_ = o.p_; o.p_ = nullptr; } return *this; }
  ~Bstr() { SysFreeString(p_); }

  BSTR get() const { return p_; }
  BSTR* out() { SysFreeString(p_); p_ = nullptr; return &p_; }  // for out-parameters
  BSTR Detach() { BSTR p = p_; p_ = nullptr; return p; }
  std::u16string_view view() const { return p_ ? std::u16string_view(p_, SysStringLen(p_)) : std::u16string_view(); }

 private:
  BSTR p_ = nullptr;
};

// UTF-8 <-> UTF-16 for hosts and tools (not the camera's code page).
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
inline Bstr BstrFromUtf8(std::string_view s) { return Bstr(Utf8ToUtf16(s)); }

}  // namespace com
