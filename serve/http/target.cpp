/*
 * Turns the raw text of a request target or form into decoded strings. ParseTarget separates path
 * and query, decodes the path and checks it, then leaves the query to ParseForm, which decodes
 * names and values one by one. A broken escape anywhere makes the whole result null.
 */
#include "serve/http/target.h"

namespace serve::http {
namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plus_is_space) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must be there: "%4" at the end of the text is refused.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = Hex(text[i + 1]), lo = Hex(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      // For "%2F" this is 2 * 16 + 15 = 47, the slash.
      out.push_back(char(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(plus_is_space && c == '+' ? ' ' : c);
    }
  }
  return out;
}

std::optional<std::map<std::string, std::string>> ParseForm(std::string_view text) {
  std::map<std::string, std::string> out;
  while (!text.empty()) {
    size_t amp = text.find('&');
    std::string_view pair = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    auto name = PercentDecode(pair.substr(0, eq), true);
    // Splitting comes before decoding, so "%26" and "%3D" stay data. The first '=' divides:
    // "a=b=c" gives "b=c", and "a" alone gives an empty value.
    auto value = PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
    if (!name || !value) return std::nullopt;
    out[*name] = *value;
  }
  return out;
}

std::optional<Target> ParseTarget(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;
  size_t q = target.find('?');
  std::string_view raw_path = target.substr(0, q);
  size_t hash = raw_path.find('#');
  raw_path = raw_path.substr(0, hash);
  auto path = PercentDecode(raw_path, false);
  // The checks look at the decoded path, so "/%2e%2e" and "/a%2F.." are refused like their plain
  // forms. Decoding happens once; a caller that decoded the path again would undo these checks.
  if (!path || path->find('\0') != std::string::npos) return std::nullopt;
  // No ".." segment: paths name routes and embedded files, never directories.
  for (size_t start = 0; start <= path->size();) {
    size_t slash = path->find('/', start);
    std::string_view seg =
        std::string_view(*path).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (seg == "..") return std::nullopt;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  Target t;
  t.path = *path;
  if (q != std::string_view::npos) {
    auto query = ParseForm(target.substr(q + 1));
    if (!query) return std::nullopt;
    t.query = std::move(*query);
  }
  return t;
}

}  // namespace serve::http
