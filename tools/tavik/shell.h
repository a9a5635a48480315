// The command-line host: runs script statements (shell_parser.h) against one
// control. The control gets an offscreen window and the shell's own host
// window as MainhWnd; messages posted to that window print as they arrive.
#pragma once
#include <cstdio>
#include <istream>
#include <string>

class CGif89a3;

namespace shell {

struct Options {
  bool json = false;
};

// Reads every statement, checks them all (syntax, member names, argument
// counts) before anything runs, then runs them in order. Returns the process
// exit code: 0 when every statement ran (whatever its HRESULT), 2 for a
// script that does not check, with a message naming the line on `err`.
int RunScript(CGif89a3& control, std::istream& in, const Options& options, std::FILE* out, std::FILE* err);

// Where interactive lines come from (a line editor on a terminal, or a test).
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its end; false at the end of input.
  virtual bool Next(std::string* line) = 0;
};

// Runs each statement as it is entered; a statement that does not check is
// reported and the next line read. Besides the statements: "help",
// "members [PATTERN]", "quit" / "exit". Returns 0 at the end of input.
int RunInteractive(CGif89a3& control, LineSource& lines, const Options& options, std::FILE* out,
                   std::FILE* err);

}  // namespace shell
