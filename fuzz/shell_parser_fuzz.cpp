// The script shell's statement parser, one line at a time, as it reads a
// script or a terminal.
#include <string>
#include <variant>

#include "check.h"
#include "shell_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  int line = 1;
  for (size_t start = 0; start <= script.size(); ++line) {
    size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    const auto parsed = shell::ParseLine(script.substr(start, end - start), line);
    if (const auto* e = std::get_if<shell::ParseError>(&parsed))
      FUZZ_CHECK(e->line == line && !e->message.empty());
    start = end + 1;
  }
  return 0;
}
