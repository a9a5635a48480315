// A member call's outcome as JSON text, in the one form every host prints:
// {"member": NAME, "hr": HRESULT, "retval": V, "out": {NAME: V, ...}}, a
// VARIANT as {"vt": "I2", "value": 5}, text as UTF-8. The script shell's
// --json lines and the web host's member answers are this text.
#pragma once
#include <string>
#include <string_view>

#include "control/dispatch.h"

namespace control {

// A JSON string literal of UTF-8 text (quotes, backslashes and control
// characters escaped).
std::string JsonString(std::string_view utf8);

// One parameter's value after a call: a VARIANT parameter with its type
// ({"vt", "value"}), any other as its plain value; null when empty.
std::string ParamJson(const Param& param, const VARIANT& value);

// The whole answer of one call of `m`. retval is null and out is empty when
// the call failed (a failed HRESULT).
std::string InvokeResultJson(const Member& m, const InvokeResult& result);

}  // namespace control
