// JSON text helpers for the shell's output: the one escaping the member
// answers use too.
#pragma once
#include "control/member_json.h"

namespace shell {

using control::JsonString;

}  // namespace shell
