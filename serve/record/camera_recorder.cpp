/*
 * Moves the camera threads' pictures and motion through a queue to a pool thread, which turns them
 * into segment files. Push and Motion only touch the queue under mu_; Turn swaps the queue out and
 * works through it in order under turn_mu_, then lets Tick apply the timing rules. For each
 * picture the policy's answer decides whether it is held, written, or opens or closes a file. The
 * file, the policy and the list of parts to recover are used under turn_mu_ alone, and mu_ is not
 * held during file work, so a slow write does not block a push.
 */
#include "serve/record/camera_recorder.h"

#include <time.h>

#include "platform/sys/disk_space.h"
#include "serve/record/recovery.h"

namespace record {

using Action = RecordingPolicy::Action;
// A turn comes before its time when this much waits.
constexpr size_t kWakeBytes = size_t(2) << 20;

const char* RecorderStateName(RecorderState s) {
  switch (s) {
    case RecorderState::kOff:
      return "off";
    case RecorderState::kWaiting:
      return "waiting";
    case RecorderState::kRecording:
      return "recording";
    case RecorderState::kPausedDiskFull:
      return "paused: disk full";
    case RecorderState::kFailing:
      return "error";
  }
  return "?";
}

CameraRecorder::CameraRecorder(RecorderSettings settings, EventFn on_event, RecorderPool* pool)
    : s_(std::move(settings)),
      on_event_(std::move(on_event)),
      policy_(s_.policy),
      pre_(s_.policy.mode == RecordMode::kMotion ? s_.policy.pre : std::chrono::seconds(0)) {
  if (!s_.free_bytes) s_.free_bytes = [](const std::string& dir) { return sys::FreeBytesFor(dir + "/x"); };
  state_ = s_.policy.mode == RecordMode::kOff ? RecorderState::kOff : RecorderState::kWaiting;
  // A recorder that is off joins no pool; pool_ stays null, which Sync and Stop test for.
  if (state_ == RecorderState::kOff) return;
  if (!pool) {
    own_pool_ = std::make_unique<RecorderPool>(1);
    pool = own_pool_.get();
  }
  pool_ = pool;
  // Last, since the pool may call Turn from here on and must find state_ already set.
  pool_->Add(this);
}

CameraRecorder::~CameraRecorder() { Stop(); }

void CameraRecorder::Push(PicturePtr picture) {
  // Needs no lock: kOff is set only during construction, and no later SetState enters or leaves
  // it.
  if (state_ == RecorderState::kOff) return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stop_) return;
    // The limit counts picture bytes only, so motion and sync marks still get in when pictures are
    // dropped.
    if (queued_bytes_ + picture->jpeg.size() > s_.queue_max_bytes) {
      ++counters_.dropped;
      return;
    }
    queued_bytes_ += picture->jpeg.size();
    queue_.push_back(std::move(picture));
    wake = queued_bytes_ >= kWakeBytes;
  }
  if (wake) pool_->Wake(this);
}

// The mark goes through the same queue as the pictures, so the policy sees it after those pushed
// before it.
void CameraRecorder::Motion(SteadyTime at) {
  if (s_.policy.mode != RecordMode::kMotion) return;
  std::lock_guard<std::mutex> lock(mu_);
  if (stop_) return;
  queue_.push_back(MotionAt{at});
}

// The mark points at this call's own stack, so the call must not return before a turn has set
// done. A mark queued just before Stop is still answered, by Stop's last turn.
void CameraRecorder::Sync() {
  if (!pool_) return;
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stop_) return;
    queue_.push_back(SyncMark{&m, &cv, &done});
  }
  pool_->Wake(this);
  std::unique_lock<std::mutex> lock(m);
  cv.wait(lock, [&] { return done; });
}

void CameraRecorder::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stop_) return;
    // Set before the last turn, so nothing can join the queue after it has been emptied for good.
    stop_ = true;
  }
  if (!pool_) return;
  pool_->Remove(this);
  // The last turn, here: pictures still queued are written, so stopping
  // loses none that came in.
  Turn();
  {
    std::lock_guard<std::mutex> turn(turn_mu_);
    CloseSegment();
  }
  own_pool_.reset();  // its threads take the pool's locks, not ours
}

std::string CameraRecorder::state_text() const {
  std::lock_guard<std::mutex> lock(mu_);
  std::string t = RecorderStateName(state_);
  return state_text_.empty() ? t : t + ": " + state_text_;
}

RecorderCounters CameraRecorder::counters() const {
  std::lock_guard<std::mutex> lock(mu_);
  return counters_;
}

double CameraRecorder::cpu_seconds() const { return double(cpu_ns_.load()) / 1e9; }

std::string CameraRecorder::open_part() const {
  std::lock_guard<std::mutex> lock(mu_);
  return open_part_;
}

namespace {

// Counts the calling thread only, so two readings can be subtracted only when taken on one thread,
// as Turn does. Time spent waiting for the disk is not in it.
int64_t ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

void CameraRecorder::Turn() {
  std::lock_guard<std::mutex> turn(turn_mu_);
  const int64_t cpu0 = ThreadCpuNs();
  std::deque<Item> items;
  {
    std::lock_guard<std::mutex> lock(mu_);
    items.swap(queue_);
    // The batch taken out no longer counts against queue_max_bytes while it is being written.
    queued_bytes_ = 0;
  }
  for (Item& item : items) HandleItem(item);
  Tick();
  cpu_ns_ += ThreadCpuNs() - cpu0;
}

void CameraRecorder::HandleItem(Item& item) {
  if (auto* p = std::get_if<PicturePtr>(&item)) {
    Handle(*p);
  } else if (auto* m = std::get_if<MotionAt>(&item)) {
    HandleMotion(m->at);
  } else {
    auto& mark = std::get<SyncMark>(item);
    // The timing rules run before the answer, so Sync's caller sees their effect on the state.
    Tick();
    // Held through the notify: the waiter cannot return and destroy the mutex and condition
    // variable until this lock is released.
    std::lock_guard<std::mutex> l(*mark.mu);
    *mark.done = true;
    mark.cv->notify_all();
  }
}

void CameraRecorder::Handle(const PicturePtr& p) {
  last_picture_ = p->arrived;
  const RecorderState st = state_;
  // While paused, or failing before retry_at_, the policy is not asked. Once retry_at_ has passed,
  // a failing recorder may try a new file here, even before Tick changes its state.
  if (st == RecorderState::kPausedDiskFull || (st == RecorderState::kFailing && s_.now() < retry_at_)) {
    pre_.Push(p);
    return;
  }
  switch (policy_.OnPicture(p->arrived, p->wall)) {
    case Action::kHold:
      pre_.Push(p);
      return;
    case Action::kStop:
      CloseFile();
      pre_.Push(p);
      return;
    case Action::kStart:
      CloseFile();
      Open(p);
      // If Open failed there is no file, and Write counts the picture as dropped.
      Write(p, true);
      return;
    case Action::kWrite:
      Write(p, false);
      return;
  }
}

void CameraRecorder::HandleMotion(SteadyTime at) {
  if (!policy_.OnMotion(at)) return;
  // The held pictures are replayed through Handle as if they had just come. With 2 s before and 1
  // s after, motion at 3.0 s in a 10-a-second stream replays pictures 10 to 30; 31 to 40 follow as
  // they arrive, 31 in all.
  for (const PicturePtr& p : pre_.TakeFrom(policy_.HeldFrom())) Handle(p);
}

void CameraRecorder::Open(const PicturePtr& p) {
  std::unique_ptr<SegmentFile> f;
  WriteStatus s = SegmentFile::Begin(s_.storage, s_.camera, s_.format, s_.writer, p->wall, &f);
  if (!s.ok()) {
    // The policy has answered kStart, so it must be told that no segment is open after all.
    policy_.Closed();
    return s.error == WriteError::kDiskFull ? Pause(s.text) : Fail(s.text);
  }
  file_ = std::move(f);
  {
    std::lock_guard<std::mutex> lock(mu_);
    open_part_ = file_->part_path();
  }
  SetState(RecorderState::kRecording);
  ClosedSegment opened;
  opened.name = file_->name();
  opened.part = file_->part_path();
  Emit(RecorderEvent::Kind::kOpened, opened);
}

// `fresh` says the file was opened for this very picture. It ends the recursion: a picture refused
// by an old file goes through Handle once more, but one refused by its own new file does not.
void CameraRecorder::Write(const PicturePtr& p, bool fresh) {
  if (!file_) {
    std::lock_guard<std::mutex> lock(mu_);
    ++counters_.dropped;
    return;
  }
  WriteStatus s = file_->Write(p);
  if (s.ok()) {
    std::lock_guard<std::mutex> lock(mu_);
    ++counters_.written;
    return;
  }
  switch (s.error) {
    case WriteError::kTooSoon: {
      std::lock_guard<std::mutex> lock(mu_);
      ++counters_.skipped;
      return;
    }
    case WriteError::kBadPicture: {
      std::lock_guard<std::mutex> lock(mu_);
      ++counters_.dropped;
      return;
    }
    case WriteError::kSizeChanged:
    case WriteError::kFileFull:
      // A new file (for the new size), beginning with this picture.
      CloseSegment();
      if (!fresh) Handle(p);
      return;
    case WriteError::kDiskFull:
      CloseSegment();
      Pause(s.text);
      break;
    default:
      CloseSegment();
      Fail(s.text);
      break;
  }
  std::lock_guard<std::mutex> lock(mu_);
  ++counters_.dropped;
}

void CameraRecorder::CloseSegment() {
  policy_.Closed();
  CloseFile();
}

// A path in the result means a finished file, which is counted and reported as kClosed; without
// one the event is kFailed. A part left behind is remembered for Tick to recover.
void CameraRecorder::CloseFile() {
  if (!file_) return;
  ClosedSegment c = file_->Close();
  file_.reset();
  {
    std::lock_guard<std::mutex> lock(mu_);
    open_part_.clear();
    if (!c.path.empty()) ++counters_.segments;
  }
  if (!c.part.empty()) to_recover_.push_back(c.part);
  if (state_ == RecorderState::kRecording) SetState(RecorderState::kWaiting);
  if (!c.path.empty() || !c.part.empty())
    Emit(c.path.empty() ? RecorderEvent::Kind::kFailed : RecorderEvent::Kind::kClosed, c, c.status.text);
}

void CameraRecorder::Pause(const std::string& why) {
  SetState(RecorderState::kPausedDiskFull, why);
  retry_at_ = s_.now() + s_.retry;
  Emit(RecorderEvent::Kind::kPaused, {}, why);
}

void CameraRecorder::Fail(const std::string& why) {
  SetState(RecorderState::kFailing, why);
  retry_at_ = s_.now() + s_.retry;
  Emit(RecorderEvent::Kind::kFailed, {}, why);
}

void CameraRecorder::Tick() {
  const SteadyTime now = s_.now();
  // The clock in s_.now must be the one the arrival times come from. With the default stall of 10
  // s and a last picture at 1.9 s, the first turn after 11.9 s closes the segment.
  if (file_ && (policy_.Due(now) || now - last_picture_ > s_.stall)) CloseSegment();
  // What waits in the writer's buffer reaches the file while no picture comes.
  if (file_) {
    WriteStatus f = file_->Flush();
    if (!f.ok()) {
      CloseSegment();
      f.error == WriteError::kDiskFull ? Pause(f.text) : Fail(f.text);
    }
  }
  if (state_ == RecorderState::kPausedDiskFull && now >= retry_at_) {
    auto free_bytes = s_.free_bytes(s_.storage);
    // An unknown amount of free space counts as too little, and the next check waits another
    // retry.
    if (free_bytes && *free_bytes >= s_.resume_free_bytes) {
      SetState(RecorderState::kWaiting);
      Emit(RecorderEvent::Kind::kResumed);
    } else {
      retry_at_ = now + s_.retry;
    }
  }
  if (state_ == RecorderState::kFailing && now >= retry_at_) SetState(RecorderState::kWaiting);
  // Not while the disk is full. The list is swapped out first, so each part is tried once; one
  // left by a close earlier in this turn can already be among them.
  if (state_ != RecorderState::kPausedDiskFull && !to_recover_.empty()) {
    std::vector<std::string> parts;
    parts.swap(to_recover_);
    for (const std::string& part : parts) {
      Recovered r = RecoverSegment(part);
      ClosedSegment c;
      c.path = r.path;
      c.pictures = r.pictures;
      c.seconds = r.seconds;
      c.status = r.status;
      if (!r.status.ok()) continue;  // left for the next start
      Emit(RecorderEvent::Kind::kRecovered, c, r.path.empty() ? "nothing to keep" : "");
    }
  }
}

void CameraRecorder::SetState(RecorderState s, std::string text) {
  // state_ is atomic for readers without the lock, but it changes together with its text under
  // mu_, so state_text never pairs one state with another's reason.
  std::lock_guard<std::mutex> lock(mu_);
  state_ = s;
  state_text_ = std::move(text);
}

// Runs without mu_, so a handler may read counters or state_text; turn_mu_ is held, so a slow
// handler delays the recorder's turns.
void CameraRecorder::Emit(RecorderEvent::Kind kind, ClosedSegment seg, std::string text) {
  if (!on_event_) return;
  RecorderEvent e{kind, s_.camera, std::move(seg), std::move(text)};
  on_event_(e);
}

}  // namespace record
