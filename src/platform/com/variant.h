// VARIANT: the automation variant, for the types the members use.
#pragma once
#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

using VARTYPE = uint16_t;
enum : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_INT = 22,
  VT_UINT = 23,
  VT_BYREF = 0x4000,
};

struct VARIANT {
  VARTYPE vt;
  uint16_t wReserved1, wReserved2, wReserved3;
  union {
    int16_t iVal;
    int32_t lVal;
    uint8_t bVal;
    uint16_t uiVal;
    uint32_t ulVal;
    int32_t intVal;
    uint32_t uintVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    VARIANT* pvarVal;
    void* byref;
  };
};

void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);                       // frees an owned BSTR, sets VT_EMPTY
HRESULT VariantCopy(VARIANT* dst, const VARIANT* src);  // deep copy of a BSTR

namespace com {

// Owns one VARIANT.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  Variant(const Variant& o) { VariantInit(&v_); VariantCopy(&v_, &o.v_); }
  Variant& operator=(const Variant& o) { if (this != &o) VariantCopy(&v_, &o.v_); return *this; }
  ~Variant() { VariantClear(&v_); }
  static Variant I2(int16_t x) { Variant v; v.v_.vt = VT_I2; v.v_.iVal = x; return v; }
  static Variant I4(int32_t x) { Variant v; v.v_.vt = VT_I4; v.v_.lVal = x; return v; }
  static Variant R8(double x) { Variant v; v.v_.vt = VT_R8; v.v_.dblVal = x; return v; }
  static Variant Bool(bool x) { Variant v; v.v_.vt = VT_BOOL; v.v_.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; return v; }
  static Variant Str(std::u16string_view s) { Variant v; v.v_.vt = VT_BSTR; v.v_.bstrVal = Bstr(s).Detach(); return v; }
  static Variant NullStr() { Variant v; v.v_.vt = VT_BSTR; v.v_.bstrVal = nullptr; return v; }
  VARIANT& get() { return v_; }
  const VARIANT& get() const { return v_; }
  VARIANT* operator&() { return &v_; }

 private:
  VARIANT v_;
};

// Reads an integer out of a VARIANT of any integer or boolean type
// (following one VT_BYREF|VT_VARIANT indirection). False for other types.
bool VariantToInt(const VARIANT& v, int64_t* out);

}  // namespace com
