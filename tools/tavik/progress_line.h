// One line of progress on a terminal, rewritten in place about once a
// second ("00:12 recorded, 118 pictures, 148 kB, 9.8 pictures/s"). Shows nothing when
// standard error is not a terminal, so logs and pipes keep only the
// messages. The destructor ends the line.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace jobs {

class ProgressLine {
 public:
  ProgressLine();
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Show(std::chrono::milliseconds elapsed, uint64_t pictures, uint64_t bytes, double pictures_per_second);
  // A message of its own line, between progress lines (on a terminal or not).
  void Note(const std::string& text);

 private:
  bool tty_;
  bool shown_ = false;
  long last_second_ = -1;
};

}  // namespace jobs
