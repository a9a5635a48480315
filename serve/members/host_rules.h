// What the web host does not let a member call do, because outside input
// would otherwise decide it:
//  - file names (AVIFileName, EMailFileName, Capture, mail Attachments) name
//    files below the camera's own data folder: relative paths without "..",
//    rewritten to that folder; anything else is refused;
//  - the window that receives the control's notifications (MainhWnd) belongs
//    to the host, which turns them into events: it is not put.
#pragma once
#include <filesystem>
#include <optional>

#include "serve/members/member_call.h"

namespace serve {

// Checks and rewrites `call` in place; a refusal when it may not run.
// Creates `camera_dir` when a file argument is given.
std::optional<CallRefusal> ApplyHostRules(PreparedCall& call, const std::filesystem::path& camera_dir);

}  // namespace serve
