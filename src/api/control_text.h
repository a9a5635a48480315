// Text across the control's members: UTF-8 in the public API, BSTR at the
// members (which keep their texts in the control's code page).
#pragma once
#include <string>
#include <string_view>

#include "control/gif89a3.h"
#include "platform/com/bstr.h"

namespace tavik::internal {

inline com::Bstr Wide(std::string_view utf8) { return com::BstrFromUtf8(utf8); }

// A text property of the control, as UTF-8.
inline std::string GetText(CGif89a3& c, HRESULT (CGif89a3::*get)(BSTR*)) {
  com::Bstr b;
  (c.*get)(b.out());
  return com::Utf16ToUtf8(b.view());
}

inline void PutText(CGif89a3& c, HRESULT (CGif89a3::*put)(BSTR), std::string_view utf8) {
  (c.*put)(Wide(utf8).get());
}

inline long GetNumber(CGif89a3& c, HRESULT (CGif89a3::*get)(LONG*)) {
  LONG v = 0;
  (c.*get)(&v);
  return v;
}

}  // namespace tavik::internal
