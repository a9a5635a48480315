/*
 * Follows the camera stream and turns it into state, events, counters, callbacks, snapshots and
 * recording progress. The stream side reports ended connections, arriving pictures, displayed
 * pictures and the end of each pipeline pass; callers arm a snapshot or recording and then wait on
 * a condition variable that those reports signal. State, callbacks, snapshot and recording each
 * have their own mutex. LastingFailure takes the state lock and releases it before the snapshot or
 * recording lock is taken, so those are not nested.
 */
#include "api/stream_watch.h"

#include <algorithm>
#include <utility>

#include "api/failure_status.h"
#include "platform/image/dib.h"
#include "platform/image/jpeg.h"

namespace tavik::internal {
namespace {

constexpr int kSnapshotQuality = 100;  // as the control's own snapshots
// The end-of-image marker lies this close to the end of a handed-on picture
// (the boundary that follows it is at most 127 characters).
constexpr size_t kTrailerSearch = 256;

// A failure the stream will meet again on its next try: a snapshot waiting
// for a picture gives up at once.
bool Lasting(Cause c) {
  // Timeouts and closed connections are missing here because a later try may succeed, so waiting
  // goes on.
  return c == Cause::kRefused || c == Cause::kUnresolved || c == Cause::kLoginRefused ||
         c == Cause::kBadAnswer || c == Cause::kNetwork;
}

}  // namespace

// Cuts off what follows the end-of-image marker, searching backwards through the tail. For 1000
// bytes, stop is 744; a marker at 900 and 901 gives the first 902 bytes. Data that does not start
// as a JPEG, or has no marker in the tail, is returned whole.
std::span<const uint8_t> JpegData(std::span<const uint8_t> p) {
  if (p.size() < 4 || p[0] != 0xFF || p[1] != 0xD8) return p;
  // A short picture is searched down to index 1, so p[i - 1] stays inside the data.
  const size_t stop = p.size() > kTrailerSearch ? p.size() - kTrailerSearch : 1;
  for (size_t i = p.size() - 1; i >= stop; --i)
    if (p[i - 1] == 0xFF && p[i] == 0xD9) return p.first(i + 1);
  return p;
}

Event StreamWatch::Made(EventKind kind) const {
  Event e;
  e.kind = kind;
  e.when = Clock::now();
  return e;
}

// The caller holds mu_. An event goes out when the state or the cause differs: a second refusal in
// a row while reconnecting is silent, a timeout after a refusal is reported.
void StreamWatch::SetState(State s, const Status& failure) {
  const bool changed = s != state_ || failure.cause() != failure_.cause();
  state_ = s;
  // A success does not erase the stored failure, so last_failure still tells what went wrong
  // before the stream recovered.
  if (!failure.ok()) failure_ = failure;
  if (!changed) return;
  Event e = Made(EventKind::kState);
  e.state = s;
  e.failure = failure;
  pump_.Push(std::move(e));
}

void StreamWatch::Playing() {
  std::lock_guard<std::mutex> lock(mu_);
  if (state_ == State::kStopped) SetState(State::kConnecting, Status());
}

void StreamWatch::Stopped() {
  std::lock_guard<std::mutex> lock(mu_);
  if (state_ != State::kStopped) SetState(State::kStopped, Status());
}

void StreamWatch::SetPictureCallback(std::function<void(const Picture&)> cb) {
  std::lock_guard<std::mutex> lock(cb_mu_);
  on_picture_ = std::move(cb);
}

void StreamWatch::SetDisplayedCallback(std::function<void(const Frame&)> cb) {
  std::lock_guard<std::mutex> lock(cb_mu_);
  // Kept as a separate flag so WantsDisplayed can ask without taking the callback lock.
  wants_displayed_ = bool(cb);
  on_displayed_ = std::move(cb);
}

// Pushes an event when the inputs or outputs differ from the last ones seen. The first reading
// just sets the baseline.
void StreamWatch::NoteIo(const Io& io) {
  std::lock_guard<std::mutex> lock(mu_);
  if (io_ && *io_ == io) return;
  const bool first = !io_;
  io_ = io;
  if (first) return;  // nothing to compare with yet
  Event e = Made(EventKind::kIo);
  e.io = io;
  pump_.Push(std::move(e));
}

// ---------------------------------------------------------------- snapshot

Status StreamWatch::LastingFailure() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_ == State::kReconnecting && Lasting(failure_.cause()) ? failure_ : Status();
}

// Must come before WaitSnapshot. It discards an earlier picture and copies in a lasting failure
// already known, so the wait ends at once instead of sitting out its time limit.
void StreamWatch::ArmSnapshot(bool raw) {
  Status lasting = LastingFailure();
  std::lock_guard<std::mutex> lock(snap_mu_);
  snap_.reset();
  snap_failure_ = lasting;
  want_ = raw ? Want::kRaw : Want::kDisplayed;
}

Result<std::vector<uint8_t>> StreamWatch::WaitSnapshot(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(snap_mu_);
  snap_cv_.wait_for(lock, wait, [&] { return snap_.has_value() || !snap_failure_.ok(); });
  // Cleared on every way out, so later pictures are not kept for a caller who has left.
  want_ = Want::kNone;
  // A picture wins over a failure if both have arrived.
  if (snap_) return std::move(*snap_);
  if (!snap_failure_.ok()) return snap_failure_;
  // Rounds up to whole seconds: 1500 ms gives 2499 / 1000 = 2, and 5000 ms stays 5.
  return Status(Cause::kTimedOut, "no picture within " + std::to_string((wait.count() + 999) / 1000) + " s",
                CameraPeer(c_));
}

// ---------------------------------------------------------------- recording

void StreamWatch::BeginRecording(const std::filesystem::path& file) {
  Status lasting = LastingFailure();
  std::lock_guard<std::mutex> lock(rec_mu_);
  rec_ = RecordingInfo{};
  rec_.file = file;
  rec_wanted_ = true;
  rec_open_seen_ = false;
  rec_stream_failure_ = lasting;
  // The file number at the start; a higher one later shows that a file was opened for this
  // recording.
  rec_files_before_ = c_.rec.file.number.load();
}

// The caller holds rec_mu_. Until the file number passes the one noted at the start, the figures
// still belong to an earlier recording and are left alone.
void StreamWatch::TakeFileFigures() {
  const session::RecordedFile& f = c_.rec.file;
  if (f.number.load() <= rec_files_before_) return;
  rec_.frames_written = f.frames.load();
  rec_.bytes_written = f.bytes.load();
  const int32_t last = f.last_slot.load();
  // A last slot of 50 gives 51 frames on the time line, the empty slot 0 included; a last slot of
  // 0 gives 0.
  rec_.time_line_frames = last > 0 ? uint64_t(last) + 1 : 0;  // slot 0 stays empty
}

// An open recording counts first, then a failure of the recording itself, then one of the stream;
// with none of them the wait timed out.
Status StreamWatch::WaitRecordingOpen(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(rec_mu_);
  rec_cv_.wait_for(lock, wait,
                   [&] { return rec_.active || !rec_.failure.ok() || !rec_stream_failure_.ok(); });
  if (rec_.active) return Status();
  if (!rec_.failure.ok()) return rec_.failure;
  if (!rec_stream_failure_.ok()) return rec_stream_failure_;
  return Status(Cause::kTimedOut,
                "no picture to record within " + std::to_string((wait.count() + 999) / 1000) + " s",
                CameraPeer(c_));
}

void StreamWatch::RecordingFailed(const Status& why) {
  {
    std::lock_guard<std::mutex> lock(rec_mu_);
    rec_.failure = why;
  }
  rec_cv_.notify_all();
}

void StreamWatch::RecordingClosed() {
  std::lock_guard<std::mutex> lock(rec_mu_);
  // The final figures are taken before rec_wanted_ is cleared, and the event follows only if the
  // recording had been open.
  if (rec_wanted_) TakeFileFigures();
  rec_wanted_ = false;
  if (!rec_.active) return;
  rec_.active = false;
  Event e = Made(EventKind::kRecording);
  pump_.Push(std::move(e));
}

std::filesystem::path StreamWatch::recording_file() const {
  std::lock_guard<std::mutex> lock(rec_mu_);
  return rec_.file;
}

// ---------------------------------------------------------------- observers

State StreamWatch::state() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_;
}

Status StreamWatch::last_failure() const {
  std::lock_guard<std::mutex> lock(mu_);
  return failure_;
}

// Each counter is read separately, so the four may be from slightly different moments.
Counters StreamWatch::counters() const {
  return Counters{pictures_.load(), bytes_.load(), reconnects_.load(), motion_events_.load()};
}

double StreamWatch::frame_rate() const {
  std::lock_guard<std::mutex> lock(mu_);
  if (arrived_ < 2) return 0;
  // next_ is the slot to be written next, so the newest arrival lies just before it; adding the
  // size first keeps the unsigned index from going below zero.
  const Clock::time_point last = arrivals_[(next_ + arrivals_.size() - 1) % arrivals_.size()];
  // Until the ring is full the oldest entry is slot 0; after that it is the one about to be
  // overwritten.
  const Clock::time_point first = arrivals_[arrived_ < arrivals_.size() ? 0 : next_];
  const double span = std::chrono::duration<double>(last - first).count();
  if (span <= 0) return 0;
  const double interval = span / double(arrived_ - 1);
  // A stream that stopped bringing pictures has no rate.
  if (std::chrono::duration<double>(Clock::now() - last).count() > std::max(2.0, 3 * interval)) return 0;
  return 1.0 / interval;
}

RecordingInfo StreamWatch::recording() const {
  std::lock_guard<std::mutex> lock(rec_mu_);
  return rec_;
}

// ---------------------------------------------------------------- stream thread

void StreamWatch::OnConnectionEnded(const session::Failure& why) {
  Status s = FromFailure(why);
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Counts the loss of a connection once: further failed tries find the state already at
    // kReconnecting.
    if (state_ == State::kConnecting || state_ == State::kPlaying) reconnects_.fetch_add(1);
    if (state_ != State::kStopped) SetState(State::kReconnecting, s);
  }
  // After a passing failure, waiting snapshots and recordings keep waiting for the next try.
  if (!Lasting(s.cause())) return;
  {
    std::lock_guard<std::mutex> lock(snap_mu_);
    if (want_ != Want::kNone) snap_failure_ = s;
  }
  snap_cv_.notify_all();
  {
    std::lock_guard<std::mutex> lock(rec_mu_);
    // A recording that is already open is not failed by a lost connection.
    if (rec_wanted_ && !rec_.active) rec_stream_failure_ = s;
  }
  rec_cv_.notify_all();
}

void StreamWatch::OnPicture(std::span<const uint8_t> bytes) {
  const std::span<const uint8_t> jpeg = JpegData(bytes);
  const Clock::time_point now = Clock::now();
  // fetch_add returns the old value, so adding 1 gives this picture's own number.
  const uint64_t seq = sequence_.fetch_add(1) + 1;
  pictures_.fetch_add(1);
  bytes_.fetch_add(jpeg.size());
  {
    std::lock_guard<std::mutex> lock(mu_);
    arrivals_[next_] = now;
    next_ = (next_ + 1) % arrivals_.size();
    arrived_ = std::min(arrived_ + 1, arrivals_.size());
    if (state_ == State::kConnecting || state_ == State::kReconnecting) SetState(State::kPlaying, Status());
  }
  {
    std::lock_guard<std::mutex> lock(cb_mu_);
    // Runs under cb_mu_, so replacing the callback waits for a running one to finish. The callback
    // must therefore not set a callback itself, and a slow one holds up the stream.
    if (on_picture_) on_picture_(Picture{jpeg, seq, now});
  }
  if (want_.load() == Want::kRaw) {
    {
      std::lock_guard<std::mutex> lock(snap_mu_);
      // The wish is checked again under the lock, as the waiter may have left since the first
      // look; the first picture is kept.
      if (want_ == Want::kRaw && !snap_) snap_.emplace(jpeg.begin(), jpeg.end());
    }
    snap_cv_.notify_all();
  }
}

bool StreamWatch::WantsDisplayed() const {
  return wants_displayed_.load() || want_.load() == Want::kDisplayed;
}

void StreamWatch::OnDisplayed(const image::Dib& pic) {
  {
    std::lock_guard<std::mutex> lock(cb_mu_);
    if (on_displayed_) {
      Frame f;
      f.width = pic.width();
      f.height = pic.height();
      f.channels = pic.bytes_per_pixel();
      f.stride = pic.stride();
      f.pixels = {pic.pixels(), pic.size_bytes()};
      // The number of the latest picture received at this moment.
      f.sequence = sequence_.load();
      on_displayed_(f);
    }
  }
  if (want_.load() == Want::kDisplayed) {
    std::vector<uint8_t> jpeg;
    // A picture that cannot be encoded leaves the snapshot armed for the next one. Encoding
    // happens before the lock is taken, so a waiter is not held up by it.
    if (image::EncodeJpeg(pic, kSnapshotQuality, &jpeg) != image::Status::kOk) return;
    {
      std::lock_guard<std::mutex> lock(snap_mu_);
      if (want_ == Want::kDisplayed && !snap_) snap_ = std::move(jpeg);
    }
    snap_cv_.notify_all();
  }
}

// Compares the recorder's open flag with what was last reported, and sends an event when a wanted
// recording opens or closes.
void StreamWatch::OnPipelineDone() {
  const bool open = c_.rec.RecordingInit.load() == 1;
  bool opened = false;
  {
    std::lock_guard<std::mutex> lock(rec_mu_);
    if (rec_wanted_) {
      ++rec_.pictures;
      if (open && !rec_.active) {
        rec_.active = opened = rec_open_seen_ = true;
        pump_.Push([&] {
          Event e = Made(EventKind::kRecording);
          e.recording = true;
          return e;
        }());
      }
      // Taken before a close is noted, so a recording that has just ended still gets its last
      // figures.
      TakeFileFigures();
      if (!open && rec_.active) {
        rec_.active = false;
        pump_.Push(Made(EventKind::kRecording));
      }
    }
  }
  // Signalled after the lock is released, so the woken waiter can take it at once.
  if (opened) rec_cv_.notify_all();
  const session::ClockIo& io = c_.clock_io;
  NoteIo(Io{io.IOIn1.load(), io.IOIn2.load(), io.IOOut1.load(), io.IOOut2.load(), io.ImageUpload.load(),
            io.EmailImage.load()});
}

}  // namespace tavik::internal
