// Found devices, local UUIDs and the stored authentication challenge.
#pragma once

namespace session {

struct Discovery {};

}  // namespace session
