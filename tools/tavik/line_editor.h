// The interactive shell's lines from a terminal, through libedit (BSD
// licensed): a prompt, line editing and history. "Name =" alone for a secret
// member (Password, SendMailPWD, ...) asks for the value without echo, and
// lines that carry a secret stay out of the history.
#pragma once
#include <string>

#include "shell.h"

namespace shell {

class LineEditor : public LineSource {
 public:
  explicit LineEditor(const char* program);
  ~LineEditor() override;
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;
  bool Next(std::string* line) override;
};

// "Name =" with nothing after it: the name, else empty.
std::string AsksForValue(const std::string& line);

// A string literal of the shell for any text (quotes and escapes added).
std::string QuoteLiteral(const std::string& text);

}  // namespace shell
