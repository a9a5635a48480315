// The member table of IGif89a3 as data: dispatch identifier, kind, name and
// parameters (type and direction, in declaration order) of all 190 members, in
// slot order, each with a thunk that calls it. Made from members.def.
#pragma once
#include <span>
#include <stdexcept>
#include <string_view>

#include "control/igif89a3.h"

namespace control {

enum class Kind { kGet, kPut, kMethod };
enum class ParamType { kLong, kShort, kBool, kBstr, kDouble, kVariant };
enum ParamDir : int { kIn = 1, kOut = 2, kRetval = 4 };

struct Param {
  const char* name;
  ParamType type;
  int dir;  // ParamDir bits
};

struct Member {
  int dispid;
  Kind kind;
  const char* name;
  std::span<const Param> params;
  // Calls the member. args holds one VARIANT per parameter: in-parameters
  // already of the parameter's type; out-parameters are filled by the call.
  HRESULT (*invoke)(IGif89a3& object, VARIANT* args);
};

std::span<const Member> MemberTable();

// The parameter type a members.def row spells. Used at compile time: a type
// outside the list stops the build.
constexpr ParamType ParamTypeNamed(std::string_view type) {
  if (type == "LONG") return ParamType::kLong;
  if (type == "SHORT") return ParamType::kShort;
  if (type == "VARIANT_BOOL") return ParamType::kBool;
  if (type == "BSTR") return ParamType::kBstr;
  if (type == "double") return ParamType::kDouble;
  if (type == "VARIANT") return ParamType::kVariant;
  throw std::invalid_argument("not an automation parameter type");
}

}  // namespace control

// A members.def parameter as a Param.
#define TAVIK_PARAM_In(type, name) \
  ::control::Param { #name, ::control::ParamTypeNamed(#type), ::control::kIn }
#define TAVIK_PARAM_Out(type, name) \
  ::control::Param { #name, ::control::ParamTypeNamed(#type), ::control::kOut }
#define TAVIK_PARAM_Ret(type, name) \
  ::control::Param { #name, ::control::ParamTypeNamed(#type), ::control::kOut | ::control::kRetval }
