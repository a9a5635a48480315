/*
 * Clears, copies and reads variants; a VT_BSTR variant owns its string, while other types are
 * copied bit for bit, pointers included.
 */
#include "platform/com/variant.h"

#include <cstring>

void VariantInit(VARIANT* v) {
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_POINTER;
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src) {
  if (!dst || !src) return E_POINTER;
  if (dst == src) return S_OK;
  // The new string is made before dst is cleared, so running out of memory leaves dst as it was.
  VARIANT tmp = *src;
  if (src->vt == VT_BSTR && src->bstrVal) {
    tmp.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (!tmp.bstrVal) return E_OUTOFMEMORY;
  }
  VariantClear(dst);
  *dst = tmp;
  return S_OK;
}

namespace com {

bool VariantToInt(const VARIANT& in, int64_t* out) {
  const VARIANT* v = &in;
  // One level only; a null pvarVal keeps the outer type, which matches no case and gives false.
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  switch (v->vt) {
    case VT_I2: *out = v->iVal; return true;
    case VT_I4: case VT_INT: *out = v->lVal; return true;
    case VT_UI1: *out = v->bVal; return true;
    case VT_UI2: *out = v->uiVal; return true;
    case VT_UI4: case VT_UINT: *out = v->ulVal; return true;
    // VARIANT_TRUE reads as -1, not 1.
    case VT_BOOL: *out = v->boolVal; return true;
    default: return false;
  }
}

}  // namespace com
