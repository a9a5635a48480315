// Invoking members by name or dispatch identifier with VARIANT arguments, as
// a scripting host does.
#pragma once
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "control/member_table.h"
#include "platform/com/variant.h"

namespace control {

// The member of that name and kind, or null. Names compare exactly.
const Member* FindMember(std::string_view name, Kind kind);
const Member* FindMember(int dispid, Kind kind);
// Every member of that name (a property has a get and a put row).
std::vector<const Member*> FindMembers(std::string_view name);

size_t InCount(const Member& m);
size_t OutCount(const Member& m);

// Converts one argument to a parameter's type (integers of any width, booleans
// and doubles convert among themselves; strings only to BSTR; VARIANT
// parameters take anything). DISP_E_TYPEMISMATCH when it cannot.
HRESULT CoerceArgument(const VARIANT& in, ParamType type, VARIANT* out);

struct InvokeResult {
  HRESULT hr = S_OK;
  std::vector<com::Variant> params;  // every parameter after the call, in order
};

// Calls m with in-arguments in parameter order (out-parameters take no
// argument). DISP_E_BADPARAMCOUNT / DISP_E_TYPEMISMATCH before any call when
// the arguments do not fit.
InvokeResult Invoke(IGif89a3& object, const Member& m, std::span<const VARIANT> in_args);

}  // namespace control
