// The member table, made from members.def: each row's parameters as data and
// a thunk that calls the member with its arguments taken from (and its
// results put into) an array of VARIANTs, one per parameter in declaration
// order.
#include "control/member_table.h"

#include <array>
#include <utility>

namespace control {
namespace {

template <typename... P>
constexpr std::array<Param, sizeof...(P)> MakeParams(P... p) {
  return {p...};
}

// One argument of a call: an in-parameter's value from its VARIANT; for an
// out-parameter, the VARIANT is given the parameter's type and the call
// writes through a pointer to its value (a VARIANT parameter gets the whole
// VARIANT).
template <ParamType T, int Dir>
auto Argument(VARIANT& v) {
  if constexpr (Dir & kOut) {
    if constexpr (T == ParamType::kLong) {
      v.vt = VT_I4;
      return &v.lVal;
    } else if constexpr (T == ParamType::kShort) {
      v.vt = VT_I2;
      return &v.iVal;
    } else if constexpr (T == ParamType::kBool) {
      v.vt = VT_BOOL;
      return &v.boolVal;
    } else if constexpr (T == ParamType::kBstr) {
      v.vt = VT_BSTR;
      return &v.bstrVal;
    } else if constexpr (T == ParamType::kDouble) {
      v.vt = VT_R8;
      return &v.dblVal;
    } else {
      return &v;
    }
  } else {
    if constexpr (T == ParamType::kLong)
      return v.lVal;
    else if constexpr (T == ParamType::kShort)
      return v.iVal;
    else if constexpr (T == ParamType::kBool)
      return v.boolVal;
    else if constexpr (T == ParamType::kBstr)
      return v.bstrVal;
    else if constexpr (T == ParamType::kDouble)
      return v.dblVal;
    else
      return v;
  }
}

template <auto Fn, const auto& kParams, size_t... I>
HRESULT Call(IGif89a3& o, VARIANT* a, std::index_sequence<I...>) {
  return (o.*Fn)(Argument<kParams[I].type, kParams[I].dir>(a[I])...);
}

template <auto Fn, const auto& kParams>
HRESULT Thunk(IGif89a3& o, VARIANT* a) {
  return Call<Fn, kParams>(o, a, std::make_index_sequence<kParams.size()>());
}

#define TAVIK_MEMBER(dispid, kind, name, ...) \
  constexpr auto kParams_##kind##_##name = MakeParams(TAVIK_MAP(TAVIK_PARAM_, __VA_ARGS__));
#include "control/members.def"

const Member kMembers[] = {
#define TAVIK_MEMBER(dispid, kind, name, ...)             \
  {dispid, Kind::k##kind, #name, kParams_##kind##_##name, \
   &Thunk<&IGif89a3::TAVIK_MEMBER_FN(kind, name), kParams_##kind##_##name>},
#include "control/members.def"
};

}  // namespace

std::span<const Member> MemberTable() { return kMembers; }

}  // namespace control
