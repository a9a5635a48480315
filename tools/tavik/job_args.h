// The command-line conventions (args.h) and the text conversions at the
// members, for the jobs that still call the control's members (mail); the
// camera jobs use camera_options.h and the public API.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "args.h"
#include "bstr_text.h"
#include "control/gif89a3.h"

namespace cli {

using tools::kFailed;
using tools::kHelpShown;
using tools::kOk;
using tools::kUsage;
using tools::Number;
using tools::Option;
using tools::ParseArgs;
using tools::ParseLong;
using tools::Text;
using tools::UsageError;
using tools::Wide;

}  // namespace cli
