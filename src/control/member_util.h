// Small helpers shared by the member implementations: null-checked getters,
// text fields in and out of BSTRs.
#pragma once
#include <atomic>

#include "platform/com/codepage.h"
#include "platform/com/hresult.h"
#include "state/fixed_text.h"

namespace control {

// Every getter refuses a null out-pointer with E_POINTER rather than writing
// through it.
template <typename Out, typename V>
HRESULT Get(Out* p, const V& value) {
  if (!p) return E_POINTER;
  *p = static_cast<Out>(value);
  return S_OK;
}
template <typename Out, typename V>
HRESULT Get(Out* p, const std::atomic<V>& value) {
  return Get(p, value.load());
}

template <typename V, typename In>
HRESULT Put(std::atomic<V>& field, In value) {
  field = static_cast<V>(value);
  return S_OK;
}

// The text as a new BSTR through the code page.
template <size_t N>
HRESULT GetText(BSTR* p, const session::FixedText<N>& field) {
  if (!p) return E_POINTER;
  *p = com::AnsiToBstr(field.get());
  return S_OK;
}
inline HRESULT GetText(BSTR* p, std::string_view text) {
  if (!p) return E_POINTER;
  *p = com::AnsiToBstr(text);
  return S_OK;
}

// Stores the text through the code page, cut to the field. A null BSTR stores
// an empty text unless keep_on_null is set.
template <size_t N>
HRESULT PutText(session::FixedText<N>& field, BSTR value, bool keep_on_null) {
  if (!value && keep_on_null) return S_OK;
  field.set(com::BstrToAnsi(value));
  return S_OK;
}

}  // namespace control
