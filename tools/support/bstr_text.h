// The tools' one set of text conversions at the automation surface: UTF-8
// in the tools, BSTR at the control's members.
#pragma once
#include <string>

#include "control/gif89a3.h"
#include "platform/com/bstr.h"

namespace tools {

inline com::Bstr Wide(const std::string& utf8) { return com::BstrFromUtf8(utf8); }

// Takes ownership of b (a member's out-string) and frees it.
inline std::string Narrow(BSTR b) {
  com::Bstr owned = com::Bstr::Attach(b);
  return com::Utf16ToUtf8(owned.view());
}

// A text property of the control.
inline std::string Text(CGif89a3& c, HRESULT (CGif89a3::*get)(BSTR*)) {
  BSTR b = nullptr;
  (c.*get)(&b);
  return Narrow(b);
}

inline long Number(CGif89a3& c, HRESULT (CGif89a3::*get)(LONG*)) {
  LONG v = 0;
  (c.*get)(&v);
  return v;
}

}  // namespace tools
