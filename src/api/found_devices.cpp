/*
 * Reads one found-device record out of the control into a DeviceInfo. The control's getters answer
 * for whichever record FoundIndex selects, so the index must be set before the first get and
 * restored after the last.
 */
#include "api/found_devices.h"

#include "api/control_text.h"

namespace tavik::internal {

DeviceInfo ReadFoundDevice(CGif89a3& c, int index) {
  // Remembered so that the caller's own selection survives the read; the put at the end restores
  // it.
  const LONG before = GetNumber(c, &CGif89a3::get_FoundIndex);
  c.put_FoundIndex(index);
  DeviceInfo d;
  d.name = GetText(c, &CGif89a3::get_FoundDevServerName);
  d.model = GetText(c, &CGif89a3::get_FoundDevServerModel);
  d.location = GetText(c, &CGif89a3::get_FoundDevLocation);
  d.mac = GetText(c, &CGif89a3::get_FoundDevMACAddress);
  d.hardware_version = GetText(c, &CGif89a3::get_FoundDevHWVersion);
  d.rom_version = GetText(c, &CGif89a3::get_FoundDevROMVersion);
  d.firmware_version = GetText(c, &CGif89a3::get_FoundDevFWVersion);
  d.address = GetText(c, &CGif89a3::get_FoundIPAddress);
  d.subnet_mask = GetText(c, &CGif89a3::get_FoundSubnetMask);
  d.gateway = GetText(c, &CGif89a3::get_FoundDefaultGateway);
  d.protocol = GetText(c, &CGif89a3::get_FoundDevProtocol);
  d.up_time = GetNumber(c, &CGif89a3::get_FoundDevUpTime);
  SHORT status = 0;
  c.get_FoundDevServerStatus(&status);
  d.status = status;
  c.put_FoundIndex(before);
  return d;
}

}  // namespace tavik::internal
