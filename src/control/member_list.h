// Reading members.def, the one list of IGif89a3's members. A file that needs
// the members defines TAVIK_MEMBER(dispid, kind, name, params...) and includes
// members.def, which expands it once per member in slot order and undefines
// it again. `kind` is Get, Put or Method; each parameter is In(type, name),
// Out(type, name) or Ret(type, name) (an out-parameter that is also the
// scripting return value), with `type` one of LONG, SHORT, VARIANT_BOOL, BSTR,
// double, VARIANT.
//
// The helpers below turn a row's parameters into what a use needs:
//   TAVIK_MEMBER_FN(kind, name)          get_name, put_name or name
//   TAVIK_MAP(TAVIK_DECL_, params...)    LONG lMode, LONG* pVal   (a C++ parameter list)
//   TAVIK_MAP(TAVIK_NAME_, params...)    lMode, pVal              (the arguments of a call)
// TAVIK_MAP(prefix, params...) pastes prefix before each parameter and
// separates the results with commas; a use may add prefixes of its own.
#pragma once

#define TAVIK_MEMBER_FN(kind, name) TAVIK_MEMBER_FN_##kind(name)
#define TAVIK_MEMBER_FN_Get(name) get_##name
#define TAVIK_MEMBER_FN_Put(name) put_##name
#define TAVIK_MEMBER_FN_Method(name) name

#define TAVIK_DECL_In(type, name) type name
#define TAVIK_DECL_Out(type, name) type* name
#define TAVIK_DECL_Ret(type, name) type* name

#define TAVIK_NAME_In(type, name) name
#define TAVIK_NAME_Out(type, name) name
#define TAVIK_NAME_Ret(type, name) name

// The map rescans itself once per parameter; the expansion below allows 64,
// far more than the eight a member has at most.
#define TAVIK_MAP(prefix, ...) __VA_OPT__(TAVIK_PP_EXPAND(TAVIK_MAP_STEP(prefix, __VA_ARGS__)))
#define TAVIK_MAP_STEP(prefix, first, ...) \
  prefix##first __VA_OPT__(, TAVIK_MAP_AGAIN TAVIK_PP_PARENS(prefix, __VA_ARGS__))
#define TAVIK_MAP_AGAIN() TAVIK_MAP_STEP
#define TAVIK_PP_PARENS ()
#define TAVIK_PP_EXPAND(...) \
  TAVIK_PP_EXPAND3(TAVIK_PP_EXPAND3(TAVIK_PP_EXPAND3(TAVIK_PP_EXPAND3(__VA_ARGS__))))
#define TAVIK_PP_EXPAND3(...) \
  TAVIK_PP_EXPAND2(TAVIK_PP_EXPAND2(TAVIK_PP_EXPAND2(TAVIK_PP_EXPAND2(__VA_ARGS__))))
#define TAVIK_PP_EXPAND2(...) \
  TAVIK_PP_EXPAND1(TAVIK_PP_EXPAND1(TAVIK_PP_EXPAND1(TAVIK_PP_EXPAND1(__VA_ARGS__))))
#define TAVIK_PP_EXPAND1(...) __VA_ARGS__
