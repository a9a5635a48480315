// A found-device record of the control, read through its found-device
// members, as a tavik::DeviceInfo.
#pragma once
#include "control/gif89a3.h"
#include "tavik/device_info.h"

namespace tavik::internal {

// Record `index` of the last search, or -1 for the current camera's record.
// FoundIndex is put back as it was.
DeviceInfo ReadFoundDevice(CGif89a3& c, int index);

}  // namespace tavik::internal
