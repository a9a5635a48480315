// tavik::Camera: its life, opening a camera, the live video and the
// observers. The other operations live in camera_*.cpp.
#include "tavik/camera.h"

#include <cstring>

#include "api/camera_impl.h"
#include "api/control_text.h"
#include "api/failure_status.h"
#include "api/open_target.h"
#include "camera/device_datagram.h"
#include "discovery/tcp_probe.h"
#include "platform/gdi/window_surface.h"

namespace tavik {

using internal::GetNumber;
using internal::PutText;

// ---------------------------------------------------------------- life

Camera::Impl::Impl() {
  control = std::make_unique<CGif89a3>();
  pump = std::make_unique<internal::EventPump>([this](const win::Message& m) { return Translate(m); });
  watch = std::make_unique<internal::StreamWatch>(*control, *pump);
  control->video.observer = watch.get();
  // The headless surface: a control window with a surface of the preview
  // size (so Play plays), and the pump's window as MainhWnd.
  control_window = win::CreateWindow();
  gdi::CreateWindowSurface(control_window, control->video.PreviewWidth.load(),
                           control->video.PreviewHeight.load());
  control->AttachWindow(control_window);
  control->put_MainhWnd(pump->host_window());
}

Camera::Impl::~Impl() {
  control->Stop();
  control->DetachWindow();
  gdi::DestroyWindowSurface(control_window);
  win::DestroyWindow(control_window);
  control.reset();  // joins the stream, pipeline and mail threads
  pump.reset();     // joins the event thread
  watch.reset();
}

Status Camera::Impl::RequireOpen() const { return open.load() ? Status() : internal::NotOpen(); }

Status Camera::Impl::RequireOpenForDatagrams() {
  if (Status s = RequireOpen(); !s.ok()) return s;
  if (mac_known || control->conn.TCPMode.load() != 0) return Status();
  // ProbeCamera's own search, with shorter waits than the member's three
  // tries of 5 s: a camera on the LAN answers within milliseconds, and a
  // camera whose datagrams never come would otherwise hold every other call
  // of this Camera (a web host's settings among them) for 15 s.
  internal::Operation op(*control);
  int32_t found = 0;
  discovery::ProbeByDatagram(control->conn, &found, camera::CameraDatagramPort(), /*wait_s=*/1, /*tries=*/2);
  if (found != -1) return op.Failed("the camera did not say who it is");
  mac_known = true;
  return Status();
}

Status Camera::Impl::StartPlayLocked() {
  if (control->video.m_nPlayState.load() == 5) return Status();
  watch->Playing();
  control->Play();
  if (control->video.m_nPlayState.load() == 5) return Status();
  watch->Stopped();
  // Play starts nothing while an earlier stream (one Stop gave up on) runs.
  return Status(Cause::kBusy, "the previous stream has not ended yet");
}

void Camera::Impl::StopLocked() {
  control->Stop();
  // Even when Stop gave up on the stream thread, the Camera no longer plays:
  // a late picture from it does not make the state "playing" again.
  watch->Stopped();
  if (control->rec.RecordingInit.load() == 0) watch->RecordingClosed();  // the stream's end closed the file
}

Event Camera::Impl::Translate(const win::Message& m) {
  Event e;
  e.when = internal::Clock::now();
  e.message = m.message;
  e.wparam = m.wParam;
  e.lparam = m.lParam;
  const std::string file = watch->recording_file().string();
  auto failed = [&](Cause cause, std::string words) {
    e.kind = EventKind::kRecordingFailed;
    e.failure = Status(cause, std::move(words), file);
    watch->RecordingFailed(e.failure);
  };
  switch (m.message) {
    case win::WM_USER:
      switch (m.lParam) {
        case 1:
          failed(Cause::kFileError, "writing a frame to " + file + " failed; the recording stopped");
          break;
        case 2:
          failed(Cause::kFileError, file + " reached its size limit (800 MiB); the recording stopped");
          break;
        case 3:
          failed(Cause::kFileError, "cannot create " + file);
          break;
        case 4:
          e.kind = EventKind::kStopTimedOut;
          break;
        case 7:
          failed(Cause::kFileError, "too little free space left for " + file + "; the recording stopped");
          break;
        case 8:
          failed(Cause::kFileError, "too little free space for " + file + "; the recording did not start");
          break;
        case 9:
          failed(Cause::kNotSupported, "no high-resolution counter; the recording did not start");
          break;
        default:
          break;
      }
      break;
    case win::WM_USER + 1:
      e.kind = EventKind::kMotion;
      watch->CountMotion();
      break;
    case win::WM_USER + 2:
      e.kind = EventKind::kSnapshotWritten;
      break;
    case win::WM_USER + 3:
      e.kind = EventKind::kMotionSaved;
      break;
    default:
      break;
  }
  return e;
}

Camera::Camera() : impl_(std::make_unique<Impl>()) {}
Camera::~Camera() = default;

// ---------------------------------------------------------------- the camera

Status Camera::Open(const Target& target) {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  Impl& d = *impl_;
  if (Status s = internal::CheckTarget(target); !s.ok()) return s;
  d.StopLocked();
  d.open = false;
  d.config_read = false;
  d.mac_known = false;
  CGif89a3& c = *d.control;
  {
    // A TCP-mode camera's real-time connection stays open between calls:
    // kept, it would carry the next calls to the camera opened before.
    std::lock_guard<std::mutex> realtime(c.links.realtime_mu);
    c.links.realtime.Close();
  }
  c.conn.last_failure.Clear();
  PutText(c, &CGif89a3::put_UserName, target.user);
  PutText(c, &CGif89a3::put_Password, target.password);
  PutText(c, &CGif89a3::put_DeviceSerialNo, "");  // the credential is made anew from these
  Status s = target.mode ? internal::AimWithoutProbe(c, target.host, *target.mode)
                         : internal::AimAndProbe(c, target.host);
  if (!s.ok()) return s;
  d.open = true;
  return Status();
}

bool Camera::is_open() const { return impl_->open.load(); }

Mode Camera::mode() const {
  if (!impl_->open.load()) return Mode::kUnknown;
  return internal::ModeOf(impl_->control->conn.TCPMode.load());
}

int Camera::port() const { return impl_->control->conn.RemotePort.load(); }

// ---------------------------------------------------------------- showing

void Camera::SetView(const ViewSettings& v) {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  CGif89a3& c = *impl_->control;
  c.put_RotateAngle(v.rotate);
  c.put_Mirror(v.mirror ? 1 : 0);
  c.put_DisplayDateMode(LONG(v.date_stamp));
  LONG mode = GetNumber(c, &CGif89a3::get_MotionDetectMode);
  c.put_MotionDetectMode(v.motion_detection ? (mode | 2) : (mode & ~2));
  c.put_MotionSensitivity(v.motion_sensitivity);
  const bool resized =
      v.preview_width != c.video.PreviewWidth.load() || v.preview_height != c.video.PreviewHeight.load();
  c.put_PreviewWidth(v.preview_width);
  c.put_PreviewHeight(v.preview_height);
  c.video.presented = v.present;
  if (resized && v.preview_width > 0 && v.preview_height > 0)
    if (auto surface = gdi::FindWindowSurface(impl_->control_window))
      surface->Resize(v.preview_width, v.preview_height);
}

ViewSettings Camera::view() const {
  const session::LiveVideo& v = impl_->control->video;
  ViewSettings out;
  out.rotate = v.RotateAngle.load();
  out.mirror = v.Mirror.load() == 1;
  out.date_stamp = DateStamp(v.DisplayDateMode.load());
  out.motion_detection = (impl_->control->motion.MotionDetectMode.load() & 2) != 0;
  out.motion_sensitivity = impl_->control->motion.MotionSensitivity.load();
  out.preview_width = v.PreviewWidth.load();
  out.preview_height = v.PreviewHeight.load();
  out.present = v.presented.load();
  return out;
}

// ---------------------------------------------------------------- live video

Status Camera::Play() {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  Impl& d = *impl_;
  if (Status s = d.RequireOpen(); !s.ok()) return s;
  return d.StartPlayLocked();
}

void Camera::Stop() {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  impl_->StopLocked();
}

bool Camera::playing() const { return impl_->control->video.m_nPlayState.load() == 5; }
State Camera::state() const { return impl_->watch->state(); }
Status Camera::last_failure() const { return impl_->watch->last_failure(); }
Counters Camera::counters() const { return impl_->watch->counters(); }
double Camera::frame_rate() const { return impl_->watch->frame_rate(); }

void Camera::OnPicture(std::function<void(const Picture&)> cb) {
  impl_->watch->SetPictureCallback(std::move(cb));
}
void Camera::OnDisplayed(std::function<void(const Frame&)> cb) {
  impl_->watch->SetDisplayedCallback(std::move(cb));
}
void Camera::OnEvent(std::function<void(const Event&)> cb) { impl_->pump->SetCallback(std::move(cb)); }

Result<std::vector<uint8_t>> Camera::Snapshot(const SnapshotOptions& o) {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  Impl& d = *impl_;
  if (Status s = d.RequireOpen(); !s.ok()) return s;
  d.watch->ArmSnapshot(o.raw);
  const bool was_playing = playing();
  if (!was_playing)
    if (Status s = d.StartPlayLocked(); !s.ok()) {
      d.watch->WaitSnapshot(std::chrono::milliseconds(0));  // disarms
      return s;
    }
  Result<std::vector<uint8_t>> r = d.watch->WaitSnapshot(o.wait);
  if (!was_playing) d.StopLocked();
  return r;
}

}  // namespace tavik
