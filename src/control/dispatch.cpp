/*
 * Finds rows of the member table and calls them with VARIANT arguments. A caller looks up a row by
 * name or identifier, then hands it to Invoke with the in-arguments alone. Invoke checks their
 * number, has CoerceArgument convert them into the result's own parameter list, and makes the call
 * through the row's invoke function. The lookups return pointers to the table's rows, not copies.
 */
#include "control/dispatch.h"

#include <cmath>
#include <cstring>

namespace control {

const Member* FindMember(std::string_view name, Kind kind) {
  for (const Member& m : MemberTable())
    if (m.kind == kind && name == m.name) return &m;
  return nullptr;
}

// The first matching row in table order wins. The kind is part of the match, so rows of different
// kinds may share an identifier.
const Member* FindMember(int dispid, Kind kind) {
  for (const Member& m : MemberTable())
    if (m.kind == kind && m.dispid == dispid) return &m;
  return nullptr;
}

std::vector<const Member*> FindMembers(std::string_view name) {
  std::vector<const Member*> out;
  for (const Member& m : MemberTable())
    if (name == m.name) out.push_back(&m);
  return out;
}

size_t InCount(const Member& m) {
  size_t n = 0;
  for (const Param& p : m.params) n += (p.dir & kIn) ? 1 : 0;
  return n;
}

// A parameter without the kIn bit counts as out; one that has it counts as in, whatever other bits
// it carries.
size_t OutCount(const Member& m) { return m.params.size() - InCount(m); }

HRESULT CoerceArgument(const VARIANT& in, ParamType type, VARIANT* out) {
  VariantInit(out);
  // Taken before the reference below is followed, so a VARIANT parameter gets the argument in the
  // form it came.
  if (type == ParamType::kVariant) return VariantCopy(out, &in);
  const VARIANT* v = &in;
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  if (type == ParamType::kBstr) {
    if (v->vt == VT_BSTR || v->vt == VT_NULL || v->vt == VT_EMPTY) {
      VARIANT s;
      VariantInit(&s);
      s.vt = VT_BSTR;
      // Only borrows the caller's string: VariantCopy makes the copy that out owns, so s must not
      // be cleared. VT_NULL and VT_EMPTY go on as a VT_BSTR with a null pointer.
      s.bstrVal = v->vt == VT_BSTR ? v->bstrVal : nullptr;
      return VariantCopy(out, &s);
    }
    return DISP_E_TYPEMISMATCH;
  }
  double d;
  int64_t i;
  if (com::VariantToInt(*v, &i)) d = double(i);
  else if (v->vt == VT_R8) d = v->dblVal;
  else return DISP_E_TYPEMISMATCH;
  switch (type) {
    case ParamType::kLong:
      // VariantToInt has not filled i for a double, so it is set here. Halves round away from
      // zero: 2.5 gives 3 and -2.5 gives -3.
      if (v->vt == VT_R8) i = int64_t(std::llround(d));
      out->vt = VT_I4;
      out->lVal = int32_t(i);
      return S_OK;
    case ParamType::kShort:
      if (v->vt == VT_R8) i = int64_t(std::llround(d));
      out->vt = VT_I2;
      out->iVal = int16_t(i);
      return S_OK;
    case ParamType::kBool:
      out->vt = VT_BOOL;
      // Tests the unrounded number, so 0.25 is true.
      out->boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    case ParamType::kDouble:
      out->vt = VT_R8;
      out->dblVal = d;
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

InvokeResult Invoke(IGif89a3& object, const Member& m, std::span<const VARIANT> in_args) {
  InvokeResult r;
  if (in_args.size() != InCount(m)) {
    r.hr = DISP_E_BADPARAMCOUNT;
    return r;
  }
  r.params.resize(m.params.size());
  size_t next_in = 0;
  for (size_t k = 0; k < m.params.size(); ++k) {
    const Param& p = m.params[k];
    if (p.dir & kIn) {
      // next_in advances on in-parameters alone. With parameters in, out, in, in_args[0] goes to
      // slot 0 and in_args[1] to slot 2. The call waits until all have converted, so a mismatch in
      // the last one still prevents it.
      HRESULT hr = CoerceArgument(in_args[next_in++], p.type, &r.params[k].get());
      if (FAILED(hr)) {
        r.hr = hr;
        r.params.clear();
        return r;
      }
    }
  }
  std::vector<VARIANT> raw(m.params.size());
  for (size_t k = 0; k < raw.size(); ++k) raw[k] = r.params[k].get();  // shallow: the call may replace out values
  r.hr = m.invoke(object, raw.data());
  for (size_t k = 0; k < raw.size(); ++k) {
    VARIANT& dst = r.params[k].get();
    if (m.params[k].dir & kIn) {
      // In-arguments stay owned by r.params; the callee only read them.
      continue;
    }
    // A bitwise move, so a returned string is not duplicated. raw frees nothing when it goes,
    // which leaves r.params as the one owner. This also runs when the call returned a failure.
    std::memcpy(&dst, &raw[k], sizeof(VARIANT));  // take ownership of what the call produced
  }
  return r;
}

}  // namespace control
