/*
 * Reads the shell's statements from a terminal and keeps secrets off the screen and out of the
 * history. Next takes a line from readline and passes it to AsksForValue; if that names a secret
 * member, ReadSecret fetches the value and QuoteLiteral turns it into a literal, so the caller
 * receives an ordinary 'Name = "value"' statement. The history belongs to the library and is
 * global to the process, so the destructor clears it for everyone.
 */
#include "line_editor.h"

#include <editline/readline.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "shell_help.h"

namespace shell {
namespace {

// A line from the terminal with echo off.
bool ReadSecret(const std::string& prompt, std::string* out) {
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  termios old{};
  // This fails when standard input is not a terminal; the line is then read without touching any
  // settings.
  const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
  if (tty) {
    termios quiet = old;
    quiet.c_lflag &= tcflag_t(~ECHO);
    // TCSAFLUSH also drops input typed but not yet read, so keys struck before the prompt do not
    // become part of the secret.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  out->clear();
  char c;
  bool got = false;
  while (read(STDIN_FILENO, &c, 1) == 1) {
    got = true;
    if (c == '\n' || c == '\r') break;
    out->push_back(c);
  }
  if (tty) tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
  std::fputc('\n', stderr);
  // An empty line counts as an answer because its newline was read; only end of input or a read
  // error before the first byte gives false.
  return got;
}

}  // namespace

// 'Password =' gives "Password"; 'Password = x', 'Password' and '= x' give an empty string. The
// name is a run of letters, digits and underscores, and blanks around it and the equals sign are
// allowed.
std::string AsksForValue(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return "";
  size_t j = i;
  while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_')) ++j;
  size_t k = line.find_first_not_of(" \t", j);
  if (j == i || k == std::string::npos || line[k] != '=') return "";
  if (line.find_first_not_of(" \t", k + 1) != std::string::npos) return "";
  return line.substr(i, j - i);
}

// Line breaks must be escaped because the shell takes one statement a line.
std::string QuoteLiteral(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

LineEditor::LineEditor(const char* program) {
  rl_readline_name = program;
  using_history();
}

LineEditor::~LineEditor() { clear_history(); }

bool LineEditor::Next(std::string* line) {
  char* raw = readline("tavik> ");
  if (!raw) {
    std::fputc('\n', stdout);
    return false;
  }
  *line = raw;
  // readline allocates the line with malloc, so it is freed here once copied.
  std::free(raw);
  const std::string asked = AsksForValue(*line);
  if (!asked.empty() && IsSecretMember(asked)) {
    std::string secret;
    if (!ReadSecret(asked + ": ", &secret)) return false;
    *line = asked + " = " + QuoteLiteral(secret);
    return true;  // never in the history
  }
  // The first word decides whether the line is remembered: 'Password = x' and 'Password=x' both
  // yield "Password" and are kept out.
  const std::string first = line->substr(0, line->find_first_of(" \t="));
  if (line->find_first_not_of(" \t") != std::string::npos && !IsSecretMember(first))
    add_history(line->c_str());
  return true;
}

}  // namespace shell
