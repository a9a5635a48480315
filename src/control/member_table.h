// The member table of IGif89a3 as data: dispatch identifier, kind, name and
// parameters (type and direction, in declaration order) of all 190 members, in
// slot order, each with a thunk that calls it.
#pragma once
#include <span>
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

}  // namespace control
