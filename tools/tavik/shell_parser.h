// The script shell's statements: one a line.
//   Name                 get a property, or call a method without in-parameters
//   Name = VALUE         put a property
//   Name ARG ...         call a method with its in-parameters in order (or an indexed get)
//   Name ARG ... = VALUE indexed put
//   sleep MS             pause, while posted messages go on printing
//   wait-message MSG MS  pause until message MSG reaches the shell's window (or MS pass)
//   save-picture FILE    write the last received picture's bytes to FILE
//   # comment, blank lines
// Literals: integers (decimal or 0x hex, optional sign), "strings" with \" \\ \r \n
// escapes (UTF-8), null (an absent string), true / false, decimals.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace shell {

struct NullLiteral {};
using Literal = std::variant<int64_t, double, bool, std::string, NullLiteral>;

enum class StatementKind { kNone, kMember, kSleep, kWaitMessage, kSavePicture };

struct Statement {
  int line = 0;
  StatementKind kind = StatementKind::kNone;
  std::string name;              // member name
  std::vector<Literal> args;     // in-arguments before "="
  std::optional<Literal> value;  // after "="
  int64_t number = 0;            // sleep MS; wait-message MSG
  int64_t timeout_ms = 0;        // wait-message MS
  std::string path;              // save-picture FILE
};

struct ParseError {
  int line;
  std::string message;
};

// Parses one line. kNone for blank lines and comments.
std::variant<Statement, ParseError> ParseLine(const std::string& text, int line);

}  // namespace shell
