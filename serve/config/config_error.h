// A configuration that cannot be used: what() reads "FILE:LINE: KEY: TEXT".
#pragma once
#include <stdexcept>
#include <string>

namespace serve {

class ConfigError : public std::runtime_error {
 public:
  // The base class is built before the members, so the text is made from the parameters by a
  // static function and not from file_ or key_.
  ConfigError(const std::string& file, int line, const std::string& key, const std::string& text)
      : std::runtime_error(Format(file, line, key, text)), file_(file), line_(line), key_(key) {}
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& key() const { return key_; }

 private:
  static std::string Format(const std::string& file, int line, const std::string& key,
                            const std::string& text) {
    std::string s = file;
    if (line > 0) s += ":" + std::to_string(line);
    if (!key.empty()) s += ": " + key;
    return s + ": " + text;
  }
  std::string file_;
  int line_;
  std::string key_;
};

}  // namespace serve
