// A member call as the HTTP API asks for it: GET reads a property (indexed:
// ?args=[0]), PUT puts one ({"value": V, "args": [...]}), POST calls a
// method ({"args": [...]}). This turns the method, the member's name and
// the JSON arguments into the member and its VARIANT arguments, or says why
// not (404 unknown member, 405 not of that kind, 400 wrong arguments).
#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "control/dispatch.h"
#include "serve/http/types.h"

namespace serve {

struct PreparedCall {
  const control::Member* member = nullptr;
  std::vector<com::Variant> args;  // the in-arguments in parameter order
};

struct CallRefusal {
  http::Status status;
  std::string text;
  std::vector<http::Verb> allowed;  // for 405
};

// `args`: a JSON array (null: none). `value`: PUT's value, else null.
// Arguments: integers (VT_I4), decimals (VT_R8), true/false, strings
// (VT_BSTR), null (an absent string), or {"vt": "I2", "value": 5} for a
// given VARIANT type.
std::variant<PreparedCall, CallRefusal> PrepareCall(http::Verb verb, std::string_view name,
                                                    const nlohmann::json& args, const nlohmann::json* value);

// The refusal of a call that Invoke found not to fit (DISP_E_TYPEMISMATCH,
// DISP_E_BADPARAMCOUNT), else null.
std::optional<CallRefusal> RefusalForInvoke(const control::Member& m, HRESULT hr);

}  // namespace serve
