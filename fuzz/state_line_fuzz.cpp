// The state line a camera answers to GET /IOCONTROL.CGI, read with and
// without the optional ImageEmail key.
#include <string>
#include <string_view>

#include "camera/state_line.h"
#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool email : {true, false}) {
    const std::optional<camera::StateLine> s = camera::ParseStateLine(text, email);
    if (!s) continue;
    FUZZ_CHECK(email || !s->ImageEmail);
    camera::StateTimeString(*s);
  }
  return 0;
}
