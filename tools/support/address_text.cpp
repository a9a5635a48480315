/*
 * Turns address text into bytes and back. ParseMac tries one notation after another through Split,
 * which cuts the text into six parts and hands each to a number reader, Hex or Decimal. The
 * readers check length and digits themselves, so signs, blanks and empty parts are refused.
 */
#include "address_text.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdio>

namespace tools {
namespace {

// Six parts split at `sep`, each read by `part`; false on anything else.
template <typename Part>
bool Split(const std::string& text, char sep, Mac* out, Part part) {
  size_t at = 0;
  for (size_t k = 0; k < 6; ++k) {
    size_t end = text.find(sep, at);
    // The separator may be missing only after the sixth part: five parts fail at an earlier k, and
    // seven fail at k == 5.
    if ((k == 5) != (end == std::string::npos)) return false;
    if (!part(text.substr(at, end == std::string::npos ? std::string::npos : end - at), &(*out)[k]))
      return false;
    at = end + 1;
  }
  return true;
}

bool Hex(const std::string& s, uint8_t* b) {
  if (s.empty() || s.size() > 2) return false;
  unsigned v = 0;
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    v = v * 16 + unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  *b = uint8_t(v);
  return true;
}

bool Decimal(const std::string& s, uint8_t* b) {
  if (s.empty() || s.size() > 3) return false;
  unsigned v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + unsigned(c - '0');
  }
  if (v > 255) return false;
  *b = uint8_t(v);
  return true;
}

}  // namespace

std::optional<Mac> ParseMac(const std::string& text) {
  Mac m{};
  // A failed attempt can leave some bytes in m, but a later success overwrites all six.
  if (Split(text, ':', &m, Hex) || Split(text, '-', &m, Hex) || Split(text, '.', &m, Decimal)) return m;
  return std::nullopt;
}

std::string DottedMac(const Mac& m) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u.%u.%u", m[0], m[1], m[2], m[3], m[4], m[5]);
  return buf;
}

bool IsIpv4(const std::string& text) {
  in_addr a;
  return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

}  // namespace tools
