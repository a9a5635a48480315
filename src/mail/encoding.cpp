/*
 * Turns mail bytes into 7-bit text for bodies, logins and headers, with no shared state.
 * Base64Lines cuts its input in whole groups of three bytes, so padding can appear only in the
 * last line, while EncodedWords encodes each word separately with its own padding. QuotedPrintable
 * walks byte by byte and tracks the output column to place its soft breaks.
 */
#include "mail/encoding.h"

#include <algorithm>
#include <cstdint>

namespace mail {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsUtf8(std::string_view charset) {
  std::string c(charset);
  std::transform(c.begin(), c.end(), c.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return c == "utf-8" || c == "utf8";
}

}  // namespace

std::string Base64Lines(std::string_view bytes, size_t line_len) {
  // Three bytes become four characters, so 76 gives 19 * 3 = 57 bytes a line. The minimum of one
  // group keeps the loop advancing for a line_len below 4.
  const size_t chunk = std::max<size_t>(line_len / 4, 1) * 3;
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += chunk) {
    out += Base64Encode(bytes.substr(i, chunk));
    out += "\r\n";
  }
  return out;
}

std::string LoginBase64(std::string_view text) { return Base64Encode(text); }

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

std::string QuotedPrintable(std::string_view text) {
  std::string out;
  size_t col = 0;
  auto put = [&](std::string_view piece) {
    // Keep room for the "=" of a soft break within 76 characters.
    if (col + piece.size() > 75) {
      out += "=\r\n";
      col = 0;
    }
    out += piece;
    col += piece.size();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      col = 0;
      ++i;
      continue;
    }
    // The end of the text counts as a line end, so a final space or tab is escaped too.
    const bool at_line_end = i + 1 == text.size() || text[i + 1] == '\r';
    const bool literal = (b >= 33 && b <= 126 && b != '=') || ((b == ' ' || b == '\t') && !at_line_end);
    if (literal) {
      put(std::string_view(&text[i], 1));
    } else {
      const char esc[3] = {'=', kHex[b >> 4], kHex[b & 15]};
      put(std::string_view(esc, 3));
    }
  }
  return out;
}

std::string EncodedWords(std::string_view text, std::string_view charset) {
  if (IsAscii(text)) return std::string(text);
  const std::string prefix = "=?" + std::string(charset) + "?B?";
  // 75 characters per word: prefix, "?=", and 4 characters per 3 bytes.
  const size_t room = prefix.size() + 2 < 75 ? 75 - prefix.size() - 2 : 4;
  // For "UTF-8" the prefix takes 10 characters, leaving 63, which holds 15 groups or 45 bytes.
  const size_t max_bytes = std::max<size_t>(room / 4, 1) * 3;
  const bool utf8 = IsUtf8(charset);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t n = std::min(max_bytes, text.size() - i);
    if (utf8) {
      // Back off to the start of a character (not a continuation byte).
      size_t m = n;
      while (m > 0 && i + m < text.size() && (static_cast<uint8_t>(text[i + m]) & 0xC0) == 0x80) --m;
      // When no character start is found, n stays as it was, so the loop still advances on
      // malformed text.
      if (m > 0) n = m;
    }
    if (!out.empty()) out += "\r\n ";
    out += prefix + Base64Encode(text.substr(i, n)) + "?=";
    i += n;
  }
  return out;
}

}  // namespace mail
