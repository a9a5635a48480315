// tavik probe --family 4xx: a camera of the 4XX series (the frame protocol's
// device information, the web forms' ports and location).
#pragma once
#include "camera_options.h"

namespace jobs {

int ProbeFamily4xx(const cli::CameraOptions& o, int frame_port, bool json, const char* job);

}  // namespace jobs
