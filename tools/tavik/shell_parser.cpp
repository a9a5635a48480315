/*
 * Turns one line of text into a Statement or a ParseError. ParseLine reads the leading name, picks
 * the statement kind from it and pulls literals through one shared Cursor, which each reader
 * leaves just past what it consumed. The readers return nullopt and fill err on failure, and
 * ParseLine adds the line number. Member names and argument counts are not checked here.
 */
#include "shell_parser.h"

#include <cctype>
#include <cstdlib>

namespace shell {
namespace {

// Holds a reference, so the text must outlive the cursor. AtEnd skips blanks first and sees '#'
// only between tokens; a '#' inside a quoted string is ordinary text.
struct Cursor {
  const std::string& s;
  size_t i = 0;
  void SkipBlanks() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
  }
  bool AtEnd() {
    SkipBlanks();
    return i >= s.size() || s[i] == '#';
  }
};

// The hyphen is needed for wait-message and save-picture. '=' is excluded, so X=5 splits into a
// name and a value without blanks.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

std::optional<std::string> ReadString(Cursor& c, std::string* err) {
  ++c.i;  // opening quote
  std::string out;
  while (c.i < c.s.size()) {
    char ch = c.s[c.i++];
    if (ch == '"') return out;
    if (ch != '\\') {
      out.push_back(ch);
      continue;
    }
    if (c.i >= c.s.size()) break;
    char e = c.s[c.i++];
    switch (e) {
      case '"':
        out.push_back('"');
        break;
      case '\\':
        out.push_back('\\');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 'n':
        out.push_back('\n');
        break;
      default:
        *err = std::string("unknown escape \\") + e;
        return std::nullopt;
    }
  }
  if (err->empty()) *err = "unterminated string";
  return std::nullopt;
}

std::optional<Literal> ReadLiteral(Cursor& c, std::string* err) {
  c.SkipBlanks();
  if (c.i >= c.s.size()) {
    *err = "value expected";
    return std::nullopt;
  }
  if (c.s[c.i] == '"') {
    auto s = ReadString(c, err);
    if (!s) return std::nullopt;
    return Literal(*s);
  }
  // A bare word ends at a blank or at '=', so "X 1=2" gives argument 1 and value 2.
  size_t start = c.i;
  while (c.i < c.s.size() && !std::isspace(static_cast<unsigned char>(c.s[c.i])) && c.s[c.i] != '=') ++c.i;
  std::string word = c.s.substr(start, c.i - start);
  if (word == "null") return Literal(NullLiteral{});
  if (word == "true") return Literal(true);
  if (word == "false") return Literal(false);
  const char* p = word.c_str();
  char* end = nullptr;
  bool neg = *p == '-';
  const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
  if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    errno = 0;
    unsigned long long v = std::strtoull(digits + 2, &end, 16);
    // Refuses a bare 0x, where no digit was consumed, and values too large for 64 bits.
    if (end != digits + 2 && *end == 0 && errno == 0) return Literal(neg ? -int64_t(v) : int64_t(v));
  } else if (std::isdigit(static_cast<unsigned char>(digits[0]))) {
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    // The integer stands only if it uses up the word and fits. 2.5 stops at the dot and
    // 9223372036854775808 overflows, so both become doubles below; 12abc fails both conversions
    // and is a bad literal.
    if (*end == 0 && errno == 0) return Literal(int64_t(v));
    double d = std::strtod(p, &end);
    if (*end == 0) return Literal(d);
  }
  *err = "bad literal '" + word + "'";
  return std::nullopt;
}

std::optional<int64_t> ReadInteger(Cursor& c, std::string* err) {
  auto lit = ReadLiteral(c, err);
  if (!lit) return std::nullopt;
  if (auto* v = std::get_if<int64_t>(&*lit)) return *v;
  *err = "integer expected";
  return std::nullopt;
}

}  // namespace

std::variant<Statement, ParseError> ParseLine(const std::string& text, int line) {
  Statement st;
  st.line = line;
  Cursor c{text};
  if (c.AtEnd()) return st;
  size_t start = c.i;
  while (c.i < text.size() && IsNameChar(text[c.i])) ++c.i;
  st.name = text.substr(start, c.i - start);
  if (st.name.empty()) return ParseError{line, "member name expected"};
  std::string err;

  if (st.name == "sleep") {
    st.kind = StatementKind::kSleep;
    auto ms = ReadInteger(c, &err);
    if (!ms) return ParseError{line, "sleep: " + err};
    st.number = *ms;
  } else if (st.name == "wait-message") {
    st.kind = StatementKind::kWaitMessage;
    auto msg = ReadInteger(c, &err);
    // MS is read only once MSG has parsed, so err still holds the first cause.
    auto ms = msg ? ReadInteger(c, &err) : std::nullopt;
    if (!ms) return ParseError{line, "wait-message MSG MS: " + err};
    st.number = *msg;
    st.timeout_ms = *ms;
  } else if (st.name == "save-picture") {
    st.kind = StatementKind::kSavePicture;
    auto path = ReadLiteral(c, &err);
    if (!path || !std::holds_alternative<std::string>(*path))
      return ParseError{line, "save-picture \"FILE\": " + (err.empty() ? "a string is expected" : err)};
    st.path = std::get<std::string>(*path);
  } else {
    st.kind = StatementKind::kMember;
    // Collects arguments until '='. The value after it ends the loop, so anything further is left
    // for the check below.
    while (!c.AtEnd()) {
      if (text[c.i] == '=') {
        ++c.i;
        auto v = ReadLiteral(c, &err);
        if (!v) return ParseError{line, err};
        st.value = *v;
        break;
      }
      auto a = ReadLiteral(c, &err);
      if (!a) return ParseError{line, err};
      st.args.push_back(*a);
    }
  }
  // Catches leftovers for every kind, such as the 6 in "sleep 5 6".
  if (!c.AtEnd()) return ParseError{line, "unexpected text after the statement"};
  return st;
}

}  // namespace shell
