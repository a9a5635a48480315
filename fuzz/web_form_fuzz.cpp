// Pages and form answers of the web-form camera family, and the form
// encoding of host text: the encoded value holds only letters, digits,
// "-._~" and %XX escapes, and decodes back to the text.
#include <cctype>
#include <string>
#include <string_view>

#include "check.h"
#include "family4xx/web_form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  family4xx::JudgeFormAnswer(page);
  family4xx::PageServed(page);
  family4xx::ParsePortPage(page);
  if (const auto location = family4xx::ParseLocation(page)) FUZZ_CHECK(location->size() < 128);
  const std::string encoded = family4xx::FormEncode(page);
  std::string decoded;
  for (size_t i = 0; i < encoded.size(); ++i) {
    const unsigned char c = encoded[i];
    if (c != '%') {
      FUZZ_CHECK(std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~');
      decoded += char(c);
      continue;
    }
    FUZZ_CHECK(i + 2 < encoded.size() && std::isxdigit(encoded[i + 1]) && std::isxdigit(encoded[i + 2]));
    decoded += char(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  FUZZ_CHECK(decoded == page);
  return 0;
}
