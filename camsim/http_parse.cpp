/*
 * Turns the bytes of a request into a RequestHead and a form body into a map. ParseRequestHead
 * splits the request line, reduces the target to path and query, then collects the headers and
 * reads Content-Length from them with ParseInt. Both parsers share Trim and copy their results
 * into strings, so these outlive the input. No state is kept between calls.
 */
#include "camsim/http_parse.h"

#include <cctype>

namespace camsim {
namespace {
// The result is a view into the caller's bytes, so it must be copied before they go. Text of
// nothing but blanks becomes empty.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}
}  // namespace

// Names are stored in lower case, so a name with capitals finds nothing. A missing header and an
// empty one both give "".
std::string RequestHead::Header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  return it == headers.end() ? std::string() : it->second;
}

// Reading stops at the first character that is not a digit, so " -12x" gives -12. A sign alone
// gives nullopt.
std::optional<int> ParseInt(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
  long long v = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && v < 1000000000)
    v = v * 10 + (t[i++] - '0');
  return static_cast<int>(neg ? -v : v);
}

std::optional<RequestHead> ParseRequestHead(std::string_view head) {
  RequestHead r;
  size_t eol = head.find("\r\n");
  // With no CRLF `eol` is npos, and the whole head is the request line.
  std::string_view line = head.substr(0, eol);
  size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos) return std::nullopt;
  size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) return std::nullopt;
  r.method = line.substr(0, sp1);
  r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  r.version = line.substr(sp2 + 1);
  // Two blanks in a row after the method leave an empty target, which is refused here.
  if (r.method.empty() || r.target.empty()) return std::nullopt;
  // A request in the proxy form ("GET HTTP://host:port/VIDEO.CGI") names the
  // same resource; route it by its path.
  std::string_view local = r.target;
  if (local.size() > 7 && (local.substr(0, 7) == "http://" || local.substr(0, 7) == "HTTP://")) {
    size_t slash = local.find('/', 7);
    local = slash == std::string_view::npos ? std::string_view("/") : local.substr(slash);
  }
  size_t q = local.find('?');
  r.path = local.substr(0, q);
  if (q != std::string_view::npos) r.query = local.substr(q + 1);
  while (eol != std::string_view::npos) {
    size_t start = eol + 2;
    // `eol` moves on before the colon test, so skipping a line without a colon cannot loop
    // forever.
    eol = head.find("\r\n", start);
    std::string_view h =
        head.substr(start, eol == std::string_view::npos ? std::string_view::npos : eol - start);
    size_t colon = h.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name(Trim(h.substr(0, colon)));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A repeated header replaces the earlier one.
    r.headers[name] = std::string(Trim(h.substr(colon + 1)));
  }
  if (auto it = r.headers.find("content-length"); it != r.headers.end()) {
    auto v = ParseInt(it->second);
    // A negative or unreadable length leaves the field empty, and the request still parses.
    if (v && *v >= 0) r.content_length = static_cast<size_t>(*v);
  }
  return r;
}

std::map<std::string, std::string> ParseForm(std::string_view body) {
  std::map<std::string, std::string> out;
  body = Trim(body);
  size_t pos = 0;
  // `pos` may equal the size after a trailing '&'; substr then gives an empty item, which is
  // skipped like the one in "a=1&&b=2".
  while (pos <= body.size()) {
    size_t amp = body.find('&', pos);
    std::string_view item =
        body.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
    // Only the first '=' splits, so a value may contain more of them. For a repeated key the last
    // value stays.
    size_t eq = item.find('=');
    if (!item.empty()) {
      if (eq == std::string_view::npos)
        out[std::string(Trim(item))] = "";
      else
        out[std::string(Trim(item.substr(0, eq)))] = std::string(Trim(item.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    pos = amp + 1;
  }
  return out;
}

}  // namespace camsim
