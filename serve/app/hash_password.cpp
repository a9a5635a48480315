#include "serve/app/hash_password.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "serve/auth/password_hash.h"

namespace serve {
namespace {

bool ReadLine(std::FILE* in, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(in)) != EOF && c != '\n') line->push_back(char(c));
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return c != EOF || !line->empty();
}

// Reads one line with the terminal's echo off when `in` is a terminal.
bool ReadSecret(std::FILE* in, std::FILE* err, const char* prompt, std::string* line) {
  int fd = fileno(in);
  if (!isatty(fd)) return ReadLine(in, line);
  std::fputs(prompt, err);
  std::fflush(err);
  termios old{};
  tcgetattr(fd, &old);
  termios quiet = old;
  quiet.c_lflag &= ~tcflag_t(ECHO);
  tcsetattr(fd, TCSAFLUSH, &quiet);
  bool ok = ReadLine(in, line);
  tcsetattr(fd, TCSAFLUSH, &old);
  std::fputc('\n', err);
  return ok;
}

void Wipe(std::string& s) { sodium_memzero(s.data(), s.size()); }

}  // namespace

int RunHashPassword(std::FILE* in, std::FILE* out, std::FILE* err) {
  std::string pw, again;
  if (!ReadSecret(in, err, "Password: ", &pw) || pw.empty()) {
    std::fputs("tavik serve: no password on standard input\n", err);
    return 2;
  }
  if (isatty(fileno(in))) {
    ReadSecret(in, err, "Again: ", &again);
    bool same = again == pw;
    Wipe(again);
    if (!same) {
      Wipe(pw);
      std::fputs("tavik serve: the two passwords differ\n", err);
      return 2;
    }
  }
  try {
    std::string hash = auth::HashPassword(pw);
    Wipe(pw);
    std::fprintf(out, "%s\n", hash.c_str());
  } catch (const std::exception& e) {
    Wipe(pw);
    std::fprintf(err, "tavik serve: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace serve
