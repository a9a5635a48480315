/*
 * Builds the camera's web requests as complete byte strings and reads its answers, with no I/O and
 * no shared state. Both builders finish through one size check, so a request comes out whole or
 * not at all. FormEncode has to be applied to each value before the body is put together, since
 * BuildFormPost sends the body as given. The answer side searches plain text rather than parsing
 * HTTP or HTML: the page readers look up quoted values by field name and do not ask PageServed
 * themselves.
 */
#include "family4xx/web_form.h"

#include <limits>

#include "state/family4xx_state.h"
#include "transport/exchange.h"
#include "transport/request_line.h"

namespace family4xx {
namespace {

constexpr size_t kValueLimit = 128;  // a form value must be shorter than this
constexpr size_t kPortValueReach = 40;

std::optional<std::string> Fits(std::string r) {
  // The extra byte counts against the limit: with 1024 bytes, the longest request that passes is
  // 1023.
  if (r.size() + 1 > transport::kRequestLimit) return std::nullopt;
  return r;
}

// The text between value=" and the next quote, following `name`; `reach`
// bounds where value=" may begin, counted from the start of the name.
std::optional<std::string_view> FieldValue(std::string_view page, std::string_view name, size_t reach) {
  static constexpr std::string_view kValue = "value=\"";
  size_t at = page.find(name);
  if (at == std::string_view::npos) return std::nullopt;
  size_t v = page.find(kValue, at);
  // Only the first occurrence of the name and the first value=" after it are tried. A reach of 40
  // accepts a distance of 39; npos lifts the bound.
  if (v == std::string_view::npos || v - at >= reach) return std::nullopt;
  v += kValue.size();
  size_t end = page.find('"', v);
  if (end == std::string_view::npos || end - v >= kValueLimit) return std::nullopt;
  return page.substr(v, end - v);
}

// Leading blanks, a sign, then digits up to the first other character;
// 0 without digits; held to the 32-bit range.
int32_t Decimal(std::string_view s) {
  size_t i = 0;
  while (i < s.size() &&
         (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\f' || s[i] == '\v'))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Stopping once v exceeds 2147483648 keeps it far inside 64 bits however many digits follow,
    // and still lets -2147483648 through exactly.
    if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int32_t Port(std::string_view page, std::string_view name, int32_t fallback) {
  auto value = FieldValue(page, name, kPortValueReach);
  // The fallback replaces a value that cannot be isolated; one without digits, such as "abc",
  // still yields 0.
  return value ? Decimal(*value) : fallback;
}

}  // namespace

std::string FormEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  // Unsigned, so that byte 0xE9 gives the table indexes 14 and 9; a negative signed char would
  // index before the table.
  for (unsigned char c : value) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> BuildFormPost(const transport::Target& target, std::string_view path,
                                         std::string_view body) {
  std::string r;
  // The request line is left without its CR LF, so the next piece has to begin with one.
  transport::AppendRequestLine(r, target, "POST", path, "HTTP/1.1");
  r += "\r\nContent-type: application/x-www-form-urlencoded\r\nUser-Agent: ";
  r += kBrowserAgent;
  r += "\r\nContent-Length: ";
  r += std::to_string(body.size());
  r += "\r\n\r\n";
  r += body;
  r += "\r\n";
  return Fits(std::move(r));
}

std::optional<std::string> BuildPageFetch(const transport::Target& target, std::string_view path) {
  std::string r;
  transport::AppendRequestLine(r, target, "GET", path, "HTTP/1.0");
  r += "\r\nUser-Agent: ";
  r += kBrowserAgent;
  r += "\r\n\r\n";
  return Fits(std::move(r));
}

FormVerdict JudgeFormAnswer(std::string_view answer) {
  if (!transport::FindHeaderEnd(answer)) return FormVerdict::kBadAnswer;
  if (answer.find("302") == std::string_view::npos) return FormVerdict::kBadAnswer;
  return answer.find("error.asp") == std::string_view::npos ? FormVerdict::kAccepted : FormVerdict::kRefused;
}

bool PageServed(std::string_view answer) {
  if (!transport::FindHeaderEnd(answer)) return false;
  if (answer.find("404") != std::string_view::npos) return false;
  return answer.find("200") != std::string_view::npos;
}

Ports4xx ParsePortPage(std::string_view page) {
  return {Port(page, "name=\"f_AV_Control\"", session::kDefault4xxControlPort),
          Port(page, "name=\"f_AV_Stream\"", session::kDefault4xxStreamPort),
          Port(page, "name=\"f_IP_VIEWER\"", session::kDefault4xxViewerPort)};
}

std::optional<std::string> ParseLocation(std::string_view page) {
  // Unlike for the ports, the value may begin at any distance after the name. The result is a
  // copy, so it outlives the page.
  auto value = FieldValue(page, "name=\"f_WIS_LOCATION\"", std::string_view::npos);
  if (!value) return std::nullopt;
  return std::string(*value);
}

}  // namespace family4xx
