// Everything the host logs while it lives, at the most talkative level, for
// tests that look at the log.
#pragma once
#include <cstdio>
#include <string>

#include "serve/log/log.h"

namespace servetest {

class LogCapture {
 public:
  LogCapture() : file_(std::tmpfile()) {
    serve::log::SetSink(file_);
    serve::log::SetLevel(serve::log::Level::kDebug);
  }
  ~LogCapture() {
    serve::log::SetSink(nullptr);
    serve::log::SetLevel(serve::log::Level::kInfo);
    std::fclose(file_);
  }
  std::string text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
    return out;
  }

 private:
  std::FILE* file_;
};

}  // namespace servetest
