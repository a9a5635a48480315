// tavik::Camera: the device record, real-time data, outputs and clock, and
// the device commands, each through the control's member.
#include <chrono>
#include <limits>

#include "api/camera_impl.h"
#include "api/control_text.h"
#include "api/failure_status.h"
#include "api/found_devices.h"
#include "tavik/camera.h"

namespace tavik {
namespace {

using namespace std::chrono;
using internal::Operation;

// Gives nullopt for a date or time that does not exist: 2023-02-29 fails ok(), while 2024-02-29
// 23:59:59 passes. A second of 60 is refused too.
std::optional<local_seconds> ClockOf(int y, int mo, int d, int h, int mi, int s) {
  year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
  // The tests for mo < 1 and d < 1 look at the signed inputs, because a negative number converted
  // to unsigned and narrowed could land on a valid month or day and pass ok().
  if (mo < 1 || d < 1 || !ymd.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
    return std::nullopt;
  return local_days(ymd) + hours(h) + minutes(mi) + seconds(s);
}

// Callers test with this before they narrow to SHORT, where 40000 would otherwise arrive as
// -25536.
bool IsShort(int v) {
  return v >= std::numeric_limits<SHORT>::min() && v <= std::numeric_limits<SHORT>::max();
}

}  // namespace

Result<DeviceInfo> Camera::Probe() {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = impl_->RequireOpen(); !s.ok()) return s;
  CGif89a3& c = *impl_->control;
  if (Status s = internal::CallMember(c, &CGif89a3::ProbeCamera, "the camera did not give its device record");
      !s.ok())
    return s;
  if (c.conn.TCPMode.load() == 0) impl_->mac_known = true;  // the search answer carried it
  return internal::ReadFoundDevice(c, -1);
}

Result<RealTime> Camera::ReadRealTime() {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = impl_->RequireOpen(); !s.ok()) return s;
  CGif89a3& c = *impl_->control;
  if (Status s =
          internal::CallMember(c, &CGif89a3::GetRealTimeData, "the camera did not give its real-time data");
      !s.ok())
    return s;
  // GetRealTimeData hands back only success or failure; the readings themselves are left in
  // clock_io and the time text. They are collected under the same call_mu, so another call on this
  // Camera cannot replace them halfway.
  const session::ClockIo& k = c.clock_io;
  RealTime rt;
  // Date is the day of the month in both modes (Day is the weekday of a
  // TCP-mode camera).
  rt.clock = ClockOf(k.Year, k.Month, k.Date, k.Hour, k.Minute, k.Second);
  rt.clock_text = internal::GetText(c, &CGif89a3::get_TimeString);
  rt.io = Io{k.IOIn1, k.IOIn2, k.IOOut1, k.IOOut2, k.ImageUpload, k.EmailImage};
  impl_->watch->NoteIo(rt.io);
  return rt;
}

Status Camera::SetOutput(int output, bool on) {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = impl_->RequireOpen(); !s.ok()) return s;
  if (output != 1 && output != 2) return internal::InvalidArgument("the camera has outputs 1 and 2");
  CGif89a3& c = *impl_->control;
  // Must exist before the put call: its constructor clears the noted failure, so what Failed
  // reports below belongs to this switch and not to an earlier call.
  Operation op(c);
  const LONG want = on ? 1 : 0;
  // The member stores the new state only once the camera confirmed it (a
  // TCP-mode answer, or the HTTP read-back).
  if (output == 1)
    c.put_IOOut1(want);
  else
    c.put_IOOut2(want);
  // The put's own return value is not used; success means that the stored state now equals the
  // wanted one. Asking for a state the output already has therefore passes if the stored value
  // stays the same.
  const int now = output == 1 ? c.clock_io.IOOut1.load() : c.clock_io.IOOut2.load();
  if (now != want) return op.Failed("output " + std::to_string(output) + " did not switch");
  return Status();
}

Result<local_seconds> Camera::ReadClock() {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = impl_->RequireOpenForDatagrams(); !s.ok()) return s;
  CGif89a3& c = *impl_->control;
  Operation op(c);
  SHORT sec = 0, min = 0, hour = 0, date = 0, mon = 0, day = 0, yr = 0;
  LONG r = 0;
  c.GetTime(&sec, &min, &hour, &date, &mon, &day, &yr, &r);
  // r starts at 0 and only -1 means done, so a member that leaves it untouched counts as failed.
  if (r != -1) return op.Failed("the camera did not give its clock");
  // The weekday in day is fetched because the member wants a place for it, but the result rests on
  // the date alone.
  auto t = ClockOf(yr, mon, date, hour, min, sec);
  if (!t)
    return Status(Cause::kBadAnswer,
                  "the camera's clock reads no valid time (" + std::to_string(yr) + "-" +
                      std::to_string(mon) + "-" + std::to_string(date) + " " + std::to_string(hour) + ":" +
                      std::to_string(min) + ":" + std::to_string(sec) + ")",
                  internal::CameraPeer(c));
  return *t;
}

Status Camera::SetClock(local_seconds t) {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  // floor, unlike truncation, keeps the time of day non-negative before 1970: t = -1 s gives the
  // day 1969-12-31 and a rest of 86399 s, which is 23:59:59.
  const local_days d = floor<days>(t);
  const year_month_day ymd{d};
  const hh_mm_ss<seconds> hms{t - d};
  const int y = int(ymd.year());
  // Checked before the open test, so an unusable year is reported as a bad argument even when no
  // camera is open.
  if (y < 0 || !IsShort(y))
    return internal::InvalidArgument("the camera's clock cannot hold the year " + std::to_string(y));
  if (Status s = impl_->RequireOpenForDatagrams(); !s.ok()) return s;
  CGif89a3& c = *impl_->control;
  Operation op(c);
  LONG r = 0;
  // The member takes seconds first and the year last, with the weekday between month and year;
  // c_encoding counts it from 0 for Sunday to 6 for Saturday.
  c.SetTime(SHORT(hms.seconds().count()), SHORT(hms.minutes().count()), SHORT(hms.hours().count()),
            SHORT(unsigned(ymd.day())), SHORT(unsigned(ymd.month())), SHORT(weekday{d}.c_encoding()),
            SHORT(y), &r);
  if (r != -1) return op.Failed("the camera did not set its clock");
  return Status();
}

// ---------------------------------------------------------------- device commands

namespace {

// A command that answers -1 for done.
Status Command(Camera::Impl& d, HRESULT (CGif89a3::*member)(LONG*), const char* what) {
  // Command takes call_mu itself, and a std::mutex cannot be locked twice by one thread, so its
  // callers must not hold it already.
  std::lock_guard<std::mutex> lock(d.call_mu);
  if (Status s = d.RequireOpenForDatagrams(); !s.ok()) return s;
  return internal::CallMember(*d.control, member, std::string("the camera did not ") + what);
}

}  // namespace

Status Camera::Reset() { return Command(*impl_, &CGif89a3::Reset, "reset"); }
Status Camera::FactoryReset() {
  return Command(*impl_, &CGif89a3::FactoryReset, "return to its factory settings");
}

Status Camera::SetImageConfig(const ImageConfig& k) {
  // One value out of range refuses the whole set before anything is sent, so the casts to SHORT
  // below cannot change a number.
  for (int v :
       {k.resolution, k.compression, k.frame_rate, k.brightness, k.contrast, k.hue, k.light_frequency})
    if (!IsShort(v)) return internal::InvalidArgument("image settings are 16-bit numbers (-32768 to 32767)");
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = impl_->RequireOpenForDatagrams(); !s.ok()) return s;
  CGif89a3& c = *impl_->control;
  Operation op(c);
  LONG r = 0;
  c.SetImageConfig(SHORT(k.resolution), SHORT(k.compression), SHORT(k.frame_rate), SHORT(k.brightness),
                   SHORT(k.contrast), SHORT(k.hue), SHORT(k.light_frequency), &r);
  if (r != -1) return op.Failed("the camera did not take the image settings");
  return Status();
}

Result<bool> Camera::RequiresLogin() {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = impl_->RequireOpenForDatagrams(); !s.ok()) return s;
  CGif89a3& c = *impl_->control;
  Operation op(c);
  LONG r = 0;
  c.get_IsRequireAuthentication(&r);
  // Here 2 means a login is wanted and 3 that none is. Other values, including the initial 0, are
  // a failure and not a "no".
  if (r == 2) return true;
  if (r == 3) return false;
  return op.Failed("the camera did not say whether it wants a login");
}

Result<bool> Camera::CheckPassword(const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  if (Status s = impl_->RequireOpenForDatagrams(); !s.ok()) return s;
  CGif89a3& c = *impl_->control;
  // The credential cache would be checked instead of the new pair.
  internal::PutText(c, &CGif89a3::put_DeviceSerialNo, "");
  Operation op(c);
  LONG r = 0;
  c.CheckPassword(internal::Wide(user).get(), internal::Wide(password).get(), &r);
  // The numbers run the other way from RequiresLogin: 3 is the yes and 2 the no.
  if (r == 3) return true;
  if (r == 2) return false;  // the camera said no (datagram form)
  Status why = op.Failed("the camera did not check the password");
  // Over HTTP the camera says no with a 401.
  if (why.cause() == Cause::kLoginRefused) return false;
  return why;
}

}  // namespace tavik
