/*
 * Paints a status line over itself on standard error and lets ordinary messages break in; shown_
 * records whether an unfinished line is on screen.
 */
#include "progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace jobs {

ProgressLine::ProgressLine() : tty_(isatty(STDERR_FILENO) != 0) {}

ProgressLine::~ProgressLine() {
  if (shown_) std::fputc('\n', stderr);
}

void ProgressLine::Show(std::chrono::milliseconds elapsed, uint64_t pictures, uint64_t bytes, double rate) {
  const long s = long(elapsed.count() / 1000);
  // Elapsed times of 12100 and 12900 ms both give 12, so the second call prints nothing.
  if (!tty_ || s == last_second_) return;
  last_second_ = s;
  std::fprintf(stderr, "\r\033[K%02ld:%02ld recorded, %llu pictures, %llu kB, %.1f pictures/s", s / 60,
               s % 60, (unsigned long long)pictures, (unsigned long long)(bytes / 1024), rate);
  std::fflush(stderr);
  shown_ = true;
}

void ProgressLine::Note(const std::string& text) {
  if (shown_) std::fputs("\r\033[K", stderr);
  std::fprintf(stderr, "tavik record: %s\n", text.c_str());
  shown_ = false;
  // No elapsed second equals -1, so the next Show repaints at once.
  last_second_ = -1;
}

}  // namespace jobs
