/*
 * Converts between UTF-16 and the configured 8-bit encoding through iconv. ToAnsi and FromAnsi
 * each pass bytes to Run with their own converter, which is opened on first use and then kept. The
 * mutex in each converter serialises its calls, because an iconv descriptor carries state between
 * them. If the encoding can't be opened, the result is empty text.
 */
#include "platform/com/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace com {
namespace {

// Read when a converter is first opened, so later changes to the variable don't affect that
// converter. An empty value counts as unset.
const char* CodePage() {
  const char* cp = std::getenv("TAVIK_CODEPAGE");
  return (cp && *cp) ? cp : "WINDOWS-1252";
}

// One converter per direction, opened once; iconv state is reset per call.
struct Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  std::mutex mu;
};

Converter& ToAnsiConv() {
  static Converter c;
  static std::once_flag once;
  std::call_once(once, [] { c.cd = iconv_open(CodePage(), "UTF-16LE"); });
  return c;
}

Converter& FromAnsiConv() {
  static Converter c;
  static std::once_flag once;
  std::call_once(once, [] { c.cd = iconv_open("UTF-16LE", CodePage()); });
  return c;
}

// Converts in pieces; an unconvertible input unit is replaced and skipped.
std::string Run(Converter& c, const char* in, size_t in_len, size_t unit, const char* replacement,
                size_t replacement_len) {
  std::string out;
  if (c.cd == reinterpret_cast<iconv_t>(-1)) return out;
  std::lock_guard<std::mutex> lock(c.mu);
  iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
  char* src = const_cast<char*>(in);
  size_t left = in_len;
  char buf[1024];
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(c.cd, &src, &left, &dst, &room);
    out.append(buf, size_t(dst - buf));
    if (r == size_t(-1)) {
      // E2BIG only means buf is full; iconv has already advanced src and left, so the loop resumes
      // there.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: replace one input unit and go on.
      out.append(replacement, replacement_len);
      size_t skip = left < unit ? left : unit;
      src += skip;
      left -= skip;
      iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace

std::string ToAnsi(std::u16string_view s) {
  std::string le;
  le.reserve(s.size() * 2);
  // Low byte first whatever the host order, to match UTF-16LE: U+20AC becomes AC 20.
  for (char16_t ch : s) {
    le.push_back(char(ch & 0xFF));
    le.push_back(char(ch >> 8));
  }
  return Run(ToAnsiConv(), le.data(), le.size(), 2, "?", 1);
}

std::u16string FromAnsi(std::string_view s) {
  static const char kQuestion[2] = {'?', 0};
  std::string le = Run(FromAnsiConv(), s.data(), s.size(), 1, kQuestion, 2);
  std::u16string out;
  out.reserve(le.size() / 2);
  for (size_t i = 0; i + 1 < le.size(); i += 2)
    out.push_back(char16_t(uint8_t(le[i]) | (uint8_t(le[i + 1]) << 8)));
  return out;
}

// Empty text gives an allocated string of length zero, not null.
BSTR AnsiToBstr(std::string_view s) {
  std::u16string w = FromAnsi(s);
  return SysAllocStringLen(w.data(), uint32_t(w.size()));
}

}  // namespace com
