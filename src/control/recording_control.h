// RecordingControl: an IGif89a3 for tests of what calls members (the
// dispatcher, scripting hosts). Every member records which row of the member
// table it is and the values of its in-parameters, writes a value of its own
// into each out-parameter (different for every member and position, so a
// value that lands in the wrong place shows) and returns `answer`.
// Made from members.def. Not thread-safe: one test thread.
#pragma once
#include <string>
#include <vector>

#include "control/member_table.h"
#include "platform/com/variant.h"

namespace control {

class RecordingControl : public IGif89a3 {
 public:
  struct Call {
    const Member* member;
    std::vector<com::Variant> params;  // one per parameter: in-values as passed, out-values as written
  };
  std::vector<Call> calls;
  HRESULT answer = S_OK;

#define TAVIK_MEMBER(dispid, kind, name, ...)                                                \
  HRESULT TAVIK_MEMBER_FN(kind, name)(TAVIK_MAP(TAVIK_DECL_, __VA_ARGS__)) override {        \
    return Record(dispid, Kind::k##kind __VA_OPT__(, ) TAVIK_MAP(TAVIK_NAME_, __VA_ARGS__)); \
  }
#include "control/members.def"

 private:
  template <typename... A>
  HRESULT Record(int dispid, Kind kind, A... args) {
    Call call{FindRow(dispid, kind), {}};
    [[maybe_unused]] const size_t row = size_t(call.member - MemberTable().data());
    [[maybe_unused]] size_t k = 0;
    ((call.params.push_back(Take(row, call.member->params[k], k, args)), ++k), ...);
    calls.push_back(std::move(call));
    return answer;
  }

  static const Member* FindRow(int dispid, Kind kind) {
    for (const Member& m : MemberTable())
      if (m.dispid == dispid && m.kind == kind) return &m;
    return nullptr;
  }

  // The value written to out-parameter k of table row `row`.
  static int32_t OutNumber(size_t row, size_t k) { return int32_t(row * 10 + k + 1); }
  static std::u16string OutText(size_t row, size_t k) {
    std::string s = "out " + std::to_string(OutNumber(row, k));
    return std::u16string(s.begin(), s.end());
  }

  static com::Variant Take(size_t, const Param& p, size_t, int32_t v) { return com::Variant::I4(v); }
  static com::Variant Take(size_t, const Param& p, size_t, int16_t v) {
    return p.type == ParamType::kBool ? com::Variant::Bool(v != 0) : com::Variant::I2(v);
  }
  static com::Variant Take(size_t, const Param&, size_t, double v) { return com::Variant::R8(v); }
  static com::Variant Take(size_t, const Param&, size_t, BSTR v) {
    return v ? com::Variant::Str(std::u16string_view(v, SysStringLen(v))) : com::Variant::NullStr();
  }
  static com::Variant Take(size_t, const Param&, size_t, VARIANT v) {
    com::Variant copy;
    VariantCopy(&copy.get(), &v);
    return copy;
  }
  static com::Variant Take(size_t row, const Param&, size_t k, int32_t* p) {
    *p = OutNumber(row, k);
    return com::Variant::I4(*p);
  }
  static com::Variant Take(size_t row, const Param& p, size_t k, int16_t* out) {
    if (p.type == ParamType::kBool) {
      *out = k % 2 ? VARIANT_FALSE : VARIANT_TRUE;
      return com::Variant::Bool(*out != 0);
    }
    *out = int16_t(OutNumber(row, k));
    return com::Variant::I2(*out);
  }
  static com::Variant Take(size_t row, const Param&, size_t k, double* p) {
    *p = OutNumber(row, k) + 0.5;
    return com::Variant::R8(*p);
  }
  static com::Variant Take(size_t row, const Param&, size_t k, BSTR* p) {
    com::Variant v = com::Variant::Str(OutText(row, k));
    *p = SysAllocString(v.get().bstrVal);
    return v;
  }
  static com::Variant Take(size_t row, const Param&, size_t k, VARIANT* p) {
    VariantClear(p);
    p->vt = VT_I4;
    p->lVal = OutNumber(row, k);
    return com::Variant::I4(p->lVal);
  }
};

}  // namespace control
