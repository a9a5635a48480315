// tavik::Search and tavik::SetAddress through a control's search and
// set-up members.
#include "tavik/discovery.h"

#include <mutex>

#include "api/control_text.h"
#include "api/dotted.h"
#include "api/failure_status.h"
#include "api/found_devices.h"
#include "control/gif89a3.h"

namespace tavik {
namespace {

// One search or set-up at a time in this process: they share the camera
// datagram port's answers.
std::mutex g_lan_mu;

// A broadcast set-up that did not take, as the set-up noted it; named by
// the camera's MAC (the request went to everyone).
Status SetUpFailed(CGif89a3& c, const std::string& mac) {
  const int err = int(internal::GetNumber(c, &CGif89a3::get_ErrCode));
  const session::Failure f = c.conn.last_failure.Get();
  switch (f.cause) {
    case session::Cause::kNone:
      return Status(Cause::kNetwork, "the broadcast could not be sent", mac, err);
    case session::Cause::kTimedOut:
      return Status(Cause::kTimedOut, "no camera answered", mac, err);
    case session::Cause::kCameraFailed:
      return Status(Cause::kCameraFailed, "the camera refused the new address", mac, err);
    case session::Cause::kBadAnswer:
      return Status(Cause::kBadAnswer, "the answer came from another camera or request", mac, err);
    default:
      return internal::FromFailure(f, err);
  }
}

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
  return SetUpFailed(c, a.mac);
}

}  // namespace tavik
