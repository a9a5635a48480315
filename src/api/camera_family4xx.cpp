// tavik::Camera: a camera of the 4XX series, through the control's 4XX
// members.
#include "api/camera_impl.h"
#include "api/control_text.h"
#include "api/failure_status.h"
#include "api/found_devices.h"
#include "tavik/camera.h"

namespace tavik {
namespace {

constexpr LONG kDeviceInformation = 83;  // the frame protocol's device-information command

}  // namespace

// The probe works in two stages: the device-information query over the frame port fills the
// found-device record, then the camera's port page gives the three ports. A failure in either
// stage returns an error with no partial info.
Result<Family4xxInfo> Camera::ProbeFamily4xx(int frame_port) {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = impl_->RequireOpen(); !s.ok()) return s;
  if (frame_port < 1 || frame_port > 65535)
    return internal::InvalidArgument("the frame port must be 1 to 65535");
  CGif89a3& c = *impl_->control;
  c.put_Qrb4xxIPort(frame_port);
  {
    // The block ends this Operation before CallMember below starts its own, which clears the noted
    // failure and ErrCode again. Failed must therefore be called inside the block.
    internal::Operation op(c);
    com::Bstr answer;
    c.GetQ4xxValue(kDeviceInformation, answer.out());
    // Failure is told by the text "ERROR" alone, so an answer with other text goes on to the
    // record.
    if (com::Utf16ToUtf8(answer.view()) == "ERROR")
      return op.Failed("no 4XX device information from port " + std::to_string(frame_port));
  }
  // The answer fills the current camera's found-device record.
  const DeviceInfo d = internal::ReadFoundDevice(c, -1);
  Family4xxInfo info{.name = d.name, .mac = d.mac, .address = d.address, .protocol = d.protocol};
  info.pan_tilt = int(internal::GetNumber(c, &CGif89a3::get_PT_Support));
  info.wireless = int(internal::GetNumber(c, &CGif89a3::get_Wireless_Support));
  if (Status s =
          internal::CallMember(c, &CGif89a3::GetQrb4xxPort, "the camera's port page could not be read");
      !s.ok())
    return s;
  info.control_port = int(internal::GetNumber(c, &CGif89a3::get_Qrb4xxCPort));
  info.stream_port = int(internal::GetNumber(c, &CGif89a3::get_Qrb4xxSPort));
  info.frame_port = int(internal::GetNumber(c, &CGif89a3::get_Qrb4xxIPort));
  LONG found = 0;
  c.GetQrx4XXHName(&found);
  // The location is optional: without -1 it keeps its initial value and the probe still succeeds.
  if (found == -1) info.location = internal::GetText(c, &CGif89a3::get_m_sQrb4XXHName);
  return info;
}

}  // namespace tavik
