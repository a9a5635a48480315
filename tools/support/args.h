// The command-line conventions every tavik program follows: "--opt value"
// and "--opt=value", "-h"/"--help", "--version", "--" before arguments that
// start with a dash, and exit codes 0 done, 1 failed, 2 bad command line.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tools {

constexpr int kOk = 0, kFailed = 1, kUsage = 2;
constexpr int kHelpShown = -1;  // ParseArgs printed --help or --version: exit 0

// One option: a value option (`value` set; given twice, the last wins), a
// repeatable value option (`list`), or a switch (`flag`).
struct Option {
  const char* name;
  std::optional<std::string>* value = nullptr;
  bool* flag = nullptr;
  std::vector<std::string>* list = nullptr;
};

// Parses argv[1..] against opts. Arguments that are not options go to
// *positional, or are refused when it is null. Returns kOk, kHelpShown, or
// kUsage after a message on stderr ("PROGRAM: ..." and the usage).
int ParseArgs(int argc, char** argv, const std::vector<Option>& opts, const char* program, const char* usage,
              std::vector<std::string>* positional = nullptr);

// "PROGRAM: WHY" and the usage on stderr; returns kUsage.
int UsageError(const char* program, const std::string& why, const char* usage);

// "tavik 4.54.0" style: the program's name and the package version.
void PrintVersion(const char* program);

// A whole decimal number in [lo, hi].
bool ParseLong(const std::string& s, long lo, long hi, long* out);

}  // namespace tools
