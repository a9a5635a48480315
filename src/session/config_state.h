// The configuration image, its selectors and the working user list.
#pragma once

namespace session {

struct ConfigImage {};

}  // namespace session
