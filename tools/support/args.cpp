/*
 * Walks the command line once from left to right and stores each option's value through the
 * pointers in its Option entry. The first error, help or version request ends the walk, so options
 * before it have already been stored.
 */
#include "args.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tavik/version.h"

namespace tools {

void PrintVersion(const char* program) {
  // "tavik snapshot" prints as "tavik": the version is the package's.
  std::string_view name(program);
  name = name.substr(0, name.find(' '));
  const std::string_view version = tavik::Version();
  std::printf("%.*s %.*s\n", int(name.size()), name.data(), int(version.size()), version.data());
}

int UsageError(const char* program, const std::string& why, const char* usage) {
  std::fprintf(stderr, "%s: %s\n%s", program, why.c_str(), usage);
  return kUsage;
}

int ParseArgs(int argc, char** argv, const std::vector<Option>& opts, const char* program, const char* usage,
              std::vector<std::string>* positional) {
  bool only_positional = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An empty argument and a lone "-" count as positional, which lets "-" stand for standard
    // output.
    if (only_positional || a.size() < 2 || a[0] != '-') {
      if (!positional) return UsageError(program, "unexpected argument '" + a + "'", usage);
      positional->push_back(a);
      continue;
    }
    if (a == "--") {
      only_positional = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return kHelpShown;
    }
    if (a == "--version") {
      PrintVersion(program);
      return kHelpShown;
    }
    const size_t eq = a.find('=');
    // Without '=', eq is npos and substr yields the whole argument.
    const std::string name = a.substr(0, eq);
    const Option* hit = nullptr;
    for (const Option& o : opts)
      if (name == o.name) hit = &o;
    if (!hit) return UsageError(program, "unknown option '" + name + "'", usage);
    if (hit->flag) {
      if (eq != std::string::npos) return UsageError(program, name + " takes no value", usage);
      *hit->flag = true;
      continue;
    }
    std::string value;
    if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else if (i + 1 < argc) {
      // The next argument is taken as it stands, even with a leading dash: "--out -x.jpg" stores
      // "-x.jpg".
      value = argv[++i];
    } else {
      return UsageError(program, name + " needs a value", usage);
    }
    if (hit->list)
      hit->list->push_back(value);
    else
      *hit->value = value;
  }
  return kOk;
}

bool ParseLong(const std::string& s, long lo, long hi, long* out) {
  if (s.empty() || s[0] == ' ' || s[0] == '+') return false;
  char* end = nullptr;
  // strtol sets errno only on overflow and does not clear it, so a stale ERANGE would reject a
  // good number.
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  // A character left at end refuses text such as "12x".
  if (*end || errno == ERANGE || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace tools
