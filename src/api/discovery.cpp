// tavik::Search and tavik::SetAddress through a control's search and
// set-up members.
#include "tavik/discovery.h"

#include <mutex>

#include "api/control_text.h"
#include "api/dotted.h"
#include "api/found_devices.h"
#include "control/gif89a3.h"

namespace tavik {
namespace {

// One search or set-up at a time in this process: they share the camera
// datagram port's answers.
std::mutex g_lan_mu;

}  // namespace

Result<std::vector<DeviceInfo>> Search(const SearchOptions& o) {
  std::lock_guard<std::mutex> lock(g_lan_mu);
  CGif89a3 c;
  LONG r = 0;
  if (o.multicast_only)
    c.SearchCameraMulticast(&r);
  else
    c.SearchCamera(&r);
  if (internal::GetNumber(c, &CGif89a3::get_ErrCode) == 12)
    return Status(Cause::kNetwork, "cannot open a datagram socket for the search");
  std::vector<DeviceInfo> found;
  const long n = internal::GetNumber(c, &CGif89a3::get_SearchCount);
  for (long i = 0; i < n; ++i) found.push_back(internal::ReadFoundDevice(c, int(i)));
  return found;
}

Status SetAddress(const AddressChange& a) {
  if (!internal::IsDotted(a.mac, 6))
    return Status(Cause::kInvalidArgument, "bad MAC address '" + a.mac + "'");
  for (const std::string* s : {&a.address, &a.subnet_mask})
    if (!internal::IsDotted(*s, 4)) return Status(Cause::kInvalidArgument, "bad IPv4 address '" + *s + "'");
  if (!a.gateway.empty() && !internal::IsDotted(a.gateway, 4))
    return Status(Cause::kInvalidArgument, "bad gateway '" + a.gateway + "'");
  std::lock_guard<std::mutex> lock(g_lan_mu);
  CGif89a3 c;
  internal::PutText(c, &CGif89a3::put_MACAddress, a.mac);
  const com::Bstr ip = internal::Wide(a.address), mask = internal::Wide(a.subnet_mask);
  const com::Bstr gateway = a.gateway.empty() ? com::Bstr() : internal::Wide(a.gateway);  // absent: 0.0.0.0
  LONG r = 0;
  if (a.multicast) {
    // The multicast request goes out through the local addresses a
    // multicast search finds.
    LONG found = 0;
    c.SearchCameraMulticast(&found);
    c.SetIPAddressMulticast(ip.get(), mask.get(), gateway.get(), &r);
    if (r != -1) return Status(Cause::kTimedOut, "no camera answered the multicast request", a.mac);
    return Status();
  }
  c.SetIPAddress(ip.get(), mask.get(), gateway.get(), &r);
  if (r == -1) return Status();
  const long err = internal::GetNumber(c, &CGif89a3::get_ErrCode);
  if (err == 15) return Status(Cause::kTimedOut, "no camera answered", a.mac, int(err));
  if (err == 0)
    return Status(Cause::kCameraFailed, "the camera refused, or another camera answered", a.mac, 0);
  return Status(Cause::kNetwork, "the broadcast could not be sent", a.mac, int(err));
}

}  // namespace tavik
