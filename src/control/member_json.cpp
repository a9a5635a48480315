/*
 * Builds the JSON text by string concatenation. InvokeResultJson walks a member's parameters
 * beside the VARIANTs the call left and passes each out-value to ParamJson, which picks the typed
 * or plain form and leaves the value itself to RawValue. Member names, parameter names and BSTR
 * text go through JsonString, so escaping happens in one place. No state is kept between calls.
 */
#include "control/member_json.h"

#include <cstdio>

#include "platform/com/bstr.h"

namespace control {
namespace {

const char* VtName(VARTYPE vt) {
  switch (vt) {
    case VT_EMPTY:
      return "EMPTY";
    case VT_NULL:
      return "NULL";
    case VT_I2:
      return "I2";
    case VT_I4:
      return "I4";
    case VT_R8:
      return "R8";
    case VT_BSTR:
      return "BSTR";
    case VT_BOOL:
      return "BOOL";
    case VT_UI1:
      return "UI1";
    case VT_UI2:
      return "UI2";
    case VT_UI4:
      return "UI4";
    case VT_INT:
      return "INT";
    case VT_UINT:
      return "UINT";
    default:
      // A type without a case, such as VT_BYREF | VT_VARIANT, is named OTHER, and RawValue gives
      // null as its value.
      return "OTHER";
  }
}

std::string Number(double d) {
  char buf[64];
  // 17 significant digits let a double be read back exactly; 0.1 prints as 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

std::string BstrJson(BSTR b) {
  // A null BSTR becomes null, while an empty one becomes "", so the two stay distinct.
  if (!b) return "null";
  return JsonString(com::Utf16ToUtf8(std::u16string_view(b, SysStringLen(b))));
}

// A plain VARIANT's value as JSON (no type wrapper).
std::string RawValue(const VARIANT& v) {
  switch (v.vt) {
    case VT_I2:
      return std::to_string(v.iVal);
    case VT_I4:
    case VT_INT:
      return std::to_string(v.lVal);
    case VT_UI1:
      return std::to_string(v.bVal);
    case VT_UI2:
      return std::to_string(v.uiVal);
    case VT_UI4:
    case VT_UINT:
      return std::to_string(v.ulVal);
    case VT_BOOL:
      // Printed as the stored number: VARIANT_TRUE gives -1, not true.
      return std::to_string(v.boolVal);
    case VT_R8:
      return Number(v.dblVal);
    case VT_BSTR:
      return BstrJson(v.bstrVal);
    default:
      return "null";
  }
}

}  // namespace

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  // The unsigned type matters: UTF-8 bytes from 0x80 up would be negative as signed char and fall
  // into the c < 0x20 branch.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(char(c));
        }
    }
  }
  out += "\"";
  return out;
}

std::string ParamJson(const Param& p, const VARIANT& v) {
  if (p.type == ParamType::kVariant)
    return std::string("{\"vt\": \"") + VtName(v.vt) + "\", \"value\": " + RawValue(v) + "}";
  if (v.vt == VT_EMPTY) return "null";
  return RawValue(v);
}

std::string InvokeResultJson(const Member& m, const InvokeResult& r) {
  std::string retval = "null", outs;
  // S_FALSE counts as success here, so its out-values are still reported.
  if (SUCCEEDED(r.hr)) {
    for (size_t k = 0; k < m.params.size() && k < r.params.size(); ++k) {
      const Param& prm = m.params[k];
      if (prm.dir & kIn) continue;
      std::string v = ParamJson(prm, r.params[k].get());
      if (prm.dir & kRetval)
        retval = v;
      else
        outs += (outs.empty() ? "" : ", ") + JsonString(prm.name) + ": " + v;
    }
  }
  // hr is a signed decimal: E_POINTER (0x80004003) prints as -2147467261.
  return "{\"member\": " + JsonString(m.name) + ", \"hr\": " + std::to_string(r.hr) +
         ", \"retval\": " + retval + ", \"out\": {" + outs + "}}";
}

}  // namespace control
