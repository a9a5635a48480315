// Conversion between the interface's UTF-16 and the 8-bit text the control
// keeps inside (the system code page). The code page is a setting: the
// environment variable TAVIK_CODEPAGE names an iconv encoding, Windows-1252 by
// default. Characters the code page lacks become '?'.
#pragma once
#include <string>
#include <string_view>

#include "platform/com/bstr.h"

namespace com {

std::string ToAnsi(std::u16string_view s);
inline std::string BstrToAnsi(BSTR s) { return ToAnsi(s ? std::u16string_view(s, SysStringLen(s)) : std::u16string_view()); }
std::u16string FromAnsi(std::string_view s);
// A new BSTR holding the 8-bit text converted (the caller owns it).
BSTR AnsiToBstr(std::string_view s);

}  // namespace com
