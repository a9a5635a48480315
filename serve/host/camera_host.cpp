#include "serve/host/camera_host.h"

#include "platform/image/jpeg.h"
#include "serve/host/camera_events.h"
#include "serve/log/log.h"

namespace serve {
namespace {

using namespace std::chrono_literals;
constexpr auto kMaxOpenBackoff = 30s;

tavik::ViewSettings ViewOf(const CameraConfig& c) {
  tavik::ViewSettings v;
  v.rotate = c.rotate;
  v.mirror = c.mirror;
  v.date_stamp = tavik::DateStamp(int(c.stamp));
  v.motion_detection = c.motion;
  v.motion_sensitivity = c.sensitivity;
  v.preview_width = c.preview_width;
  v.preview_height = c.preview_height;
  v.present = false;  // the web host shows the pictures it is handed, never the control's window
  return v;
}

tavik::Target TargetOf(const CameraConfig& c) {
  tavik::Target t;
  t.host = c.host;
  t.user = c.user;
  t.password = c.password;
  switch (c.mode) {
    case CameraMode::kHttp:
      t.mode = tavik::Mode::kHttp;
      break;
    case CameraMode::kTcp:
      t.mode = tavik::Mode::kTcp;
      break;
    case CameraMode::kHttpOldBlock:
      t.mode = tavik::Mode::kHttpOlderBlock;
      break;
    case CameraMode::kAuto:
      break;
  }
  return t;
}

}  // namespace

CameraHost::CameraHost(CameraConfig config, EventBus& bus, int jpeg_quality, std::filesystem::path data_dir)
    : config_(std::move(config)), bus_(bus), jpeg_quality_(jpeg_quality), data_dir_(std::move(data_dir)) {
  camera_.OnPicture([this](const tavik::Picture& p) { OnPicture(p); });
  camera_.OnDisplayed([this](const tavik::Frame& f) { OnDisplayed(f); });
  camera_.OnEvent([this](const tavik::Event& e) { OnEvent(e); });
}

CameraHost::~CameraHost() {
  Stop();
  // The Camera outlives the members its callbacks use, and its event thread
  // may still be handing on the events Stop made: none may reach them.
  camera_.OnEvent(nullptr);
}

void CameraHost::Start() {
  std::lock_guard<std::mutex> lock(mu_);
  if (worker_.joinable()) return;
  next_open_ = std::chrono::steady_clock::now();
  worker_ = std::thread([this] { Loop(); });
}

void CameraHost::RequestStop() {
  std::deque<std::function<void(tavik::Camera&)>>
      dropped;  // their requests are answered as they go, unlocked
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    dropped.swap(jobs_);
  }
  cv_.notify_all();
}

void CameraHost::Stop() {
  RequestStop();
  if (worker_.joinable()) worker_.join();
  camera_.Stop();  // the stream ends; a recording closes
  // A stream thread that Stop gave up on may still bring pictures: they reach
  // no feed and no tap (the recorders go before the hosts).
  camera_.OnPicture(nullptr);
  camera_.OnDisplayed(nullptr);
}

bool CameraHost::Run(std::function<void(tavik::Camera&)> job) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stop_ || jobs_.size() >= kMaxQueuedCalls) return false;
    jobs_.push_back(std::move(job));
  }
  cv_.notify_all();
  return true;
}

void CameraHost::Loop() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    if (!jobs_.empty()) {
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job(camera_);
      lock.lock();
      continue;
    }
    if (!opened_ && std::chrono::steady_clock::now() >= next_open_) {
      lock.unlock();
      TryOpen();
      lock.lock();
      continue;
    }
    if (opened_)
      cv_.wait(lock);
    else
      cv_.wait_until(lock, next_open_);
  }
}

void CameraHost::TryOpen() {
  tavik::Status s = camera_.Open(TargetOf(config_));
  if (s.ok()) {
    camera_.SetView(ViewOf(config_));
    s = camera_.Play();
  }
  std::lock_guard<std::mutex> lock(mu_);
  if (s.ok()) {
    opened_ = true;
    open_backoff_ = 1s;
    return;
  }
  next_open_ = std::chrono::steady_clock::now() + open_backoff_;
  open_backoff_ = std::min<std::chrono::seconds>(open_backoff_ * 2, kMaxOpenBackoff);
  if (state_ != "unreachable" || failure_.message() != s.message()) {
    state_ = "unreachable";
    failure_ = s;
    log::Warn("camera " + config_.id + ": " + s.message() + "; trying again");
    bus_.Publish(config_.id, ConnectionEvent("unreachable", s));
  }
}

void CameraHost::OnPicture(const tavik::Picture& p) {
  arrived_sequence_ = p.sequence;
  arrived_at_ = p.arrived;
  for (const auto& tap : raw_taps_) tap(p);
  // Copied only while someone watches or waits for a still: a still asked for
  // meanwhile takes the next picture.
  if (raw_->watchers() == 0 && taps_.empty()) return;
  std::shared_ptr<Jpeg> jpeg = jpegs_->Take();
  jpeg->bytes.assign(p.jpeg.begin(), p.jpeg.end());
  jpeg->sequence = p.sequence;
  jpeg->arrived = p.arrived;
  for (const auto& tap : taps_) tap(jpeg);
  raw_->Publish(std::move(jpeg));
}

void CameraHost::OnDisplayed(const tavik::Frame& f) {
  // Encoded once per picture for every viewer, and only while one watches.
  if (displayed_->watchers() == 0) return;
  std::shared_ptr<Jpeg> jpeg = jpegs_->Take();
  image::PixelView view{f.pixels.data(), f.width, f.height, f.stride, f.channels, true};
  if (image::EncodeJpeg(view, jpeg_quality_, true, &jpeg->bytes) != image::Status::kOk) return;
  jpeg->sequence = f.sequence;
  jpeg->arrived = f.sequence == arrived_sequence_ ? arrived_at_ : std::chrono::steady_clock::now();
  displayed_->Publish(std::move(jpeg));
}

void CameraHost::OnEvent(const tavik::Event& e) {
  if (e.kind == tavik::EventKind::kState) {
    std::string state(tavik::StateName(e.state));
    {
      std::lock_guard<std::mutex> lock(mu_);
      state_ = state;
      failure_ = e.failure;
    }
    if (e.failure.ok())
      log::Info("camera " + config_.id + ": " + state);
    else
      log::Warn("camera " + config_.id + ": " + state + ": " + e.failure.message());
  }
  for (nlohmann::json& ev : EventsFor(e)) bus_.Publish(config_.id, std::move(ev));
}

CameraStatus CameraHost::status() const {
  CameraStatus s;
  {
    std::lock_guard<std::mutex> lock(mu_);
    s.state = state_;
    s.state_text = StateWords(state_, failure_);
    if (!failure_.ok()) s.cause = std::string(tavik::CauseName(failure_.cause()));
  }
  s.mode = camera_.mode();
  s.port = camera_.port();
  s.fps = camera_.frame_rate();
  s.counters = camera_.counters();
  s.recording = camera_.recording();
  s.raw_viewers = raw_->watchers();
  s.displayed_viewers = displayed_->watchers();
  return s;
}

}  // namespace serve
