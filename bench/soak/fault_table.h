// The simulated cameras of the soak: one of each fault the simulator can
// commit, on each transport it applies to, besides a camera without faults
// per transport.
#pragma once
#include <string>
#include <vector>

#include "camera_farm.h"

namespace soak {

std::vector<bench::CameraKind> AllFaults();

}  // namespace soak
