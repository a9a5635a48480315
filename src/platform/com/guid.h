// GUIDs: the 128-bit class, library and interface identifiers, in their
// usual text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". Parsing accepts
// either case and the form with or without braces; formatting writes upper
// case with braces, as StringFromGUID2 does.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  std::array<uint8_t, 8> Data4{};
  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr GUID GUID_NULL{};

namespace com {

namespace detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace detail

// The GUID of a text in the 8-4-4-4-12 form, braces optional (both or
// neither); nullopt for anything else.
constexpr std::optional<GUID> ParseGuid(std::string_view s) {
  if (s.size() == 38) {
    if (s.front() != '{' || s.back() != '}') return std::nullopt;
    s = s.substr(1, 36);
  }
  if (s.size() != 36) return std::nullopt;
  uint8_t b[16] = {};
  size_t n = 0;
  for (size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (s[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    int hi = detail::HexDigit(s[i]), lo = detail::HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    b[n++] = uint8_t(hi << 4 | lo);
    i += 2;
  }
  GUID g;
  g.Data1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  g.Data2 = uint16_t(b[4] << 8 | b[5]);
  g.Data3 = uint16_t(b[6] << 8 | b[7]);
  for (int i = 0; i < 8; ++i) g.Data4[size_t(i)] = b[8 + i];
  return g;
}

// A GUID constant from a literal; a malformed literal does not compile.
consteval GUID MakeGuid(std::string_view s) {
  auto g = ParseGuid(s);
  if (!g) throw "malformed GUID literal";
  return *g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string FormatGuid(const GUID& g);

}  // namespace com
