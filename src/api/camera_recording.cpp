// tavik::Camera: recording to an AVI file with the control's own recorder.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "api/camera_impl.h"
#include "api/control_text.h"
#include "api/failure_status.h"
#include "tavik/camera.h"

namespace tavik {
namespace {

constexpr size_t kMaxPath = 259;    // AVIFileName holds 260 bytes
constexpr int32_t kMotionOnly = 4;  // MotionDetectMode: still pictures one a second
// How long StopRecording waits for the pipeline to leave its recording step.
constexpr auto kCloseWait = std::chrono::seconds(5);

// Whether the file can be written where it is to go: the recorder reports
// only that it could not create its file, not why.
Status CheckWritable(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    return Status(Cause::kFileError, "cannot write " + path + ": " + std::strerror(err), path, 0, err);
  }
  ::close(fd);
  return Status();
}

// Closes the file now, or as soon as the pipeline leaves its recording step
// with the picture it is writing; false when it is still open after
// kCloseWait.
bool CloseRecorderNow(CGif89a3& c) {
  c.StopRecordingImmediately();
  const auto deadline = std::chrono::steady_clock::now() + kCloseWait;
  while (c.rec.RecordingInit.load() == 1 && std::chrono::steady_clock::now() < deadline)
    c.video.workers.WaitFor(50, [&] { return c.rec.RecordingInit.load() == 0; });
  return c.rec.RecordingInit.load() == 0;
}

}  // namespace

Status Camera::StartRecording(const std::filesystem::path& file, const RecordOptions& o) {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  Impl& d = *impl_;
  if (Status s = d.RequireOpen(); !s.ok()) return s;
  const std::string path = file.string();
  if (path.empty() || path.size() > kMaxPath || path.find('\0') != std::string::npos)
    return internal::InvalidArgument("the recording file name must be 1 to " + std::to_string(kMaxPath) +
                                     " bytes");
  if (o.min_free_mb < 0) return internal::InvalidArgument("the free space limit cannot be negative");
  CGif89a3& c = *d.control;
  if (c.rec.Recording.load() == 1 || c.rec.RecordingInit.load() == 1)
    return Status(Cause::kBusy, "a recording is already under way", d.watch->recording_file().string());
  if (Status s = CheckWritable(path); !s.ok()) return s;

  // The name goes into the field as given: the member would convert it to
  // the control's code page, naming another file than the caller's.
  c.rec.AVIFileName.set(path);
  c.put_KBytesPerSecond(o.kbps);
  c.put_MinDiskSpace(o.min_free_mb);
  d.motion_mode_before_recording = c.motion.MotionDetectMode.load();
  if (o.motion_only) c.put_MotionDetectMode(d.motion_mode_before_recording | kMotionOnly);
  d.watch->BeginRecording(file);
  d.recording_started_play = !playing();
  if (d.recording_started_play)
    if (Status s = d.StartPlayLocked(); !s.ok()) return s;
  c.StartRecording();
  Status opened = d.watch->WaitRecordingOpen(o.wait);
  if (!opened.ok()) {
    // The wait may have run out while the first picture was going in: the
    // file is open then, and would stay open until the next picture.
    if (!CloseRecorderNow(c)) opened = Status(Cause::kBusy, "the recording file did not close in time", path);
    c.put_MotionDetectMode(d.motion_mode_before_recording);
    if (d.recording_started_play) d.StopLocked();
    d.watch->RecordingClosed();
  }
  return opened;
}

Result<RecordingInfo> Camera::StopRecording() {
  std::lock_guard<std::mutex> lock(impl_->call_mu);
  Impl& d = *impl_;
  CGif89a3& c = *d.control;
  if (c.rec.Recording.load() == 1 || c.rec.RecordingInit.load() == 1) {
    if (!CloseRecorderNow(c))
      return Status(Cause::kBusy, "the recording file did not close in time",
                    d.watch->recording_file().string());
    c.put_MotionDetectMode(d.motion_mode_before_recording);
  }
  d.watch->RecordingClosed();
  if (d.recording_started_play) {
    d.recording_started_play = false;
    d.StopLocked();
  }
  return d.watch->recording();
}

RecordingInfo Camera::recording() const { return impl_->watch->recording(); }

}  // namespace tavik
