/*
 * Carries bus events to MQTT, web hooks, mail and the recorders. The bus handler only queues; the
 * relay's thread takes the queue in batches and passes each event to Handle. Pictures that show
 * motion go through a tracker per camera, which publishes a start, and later an end, back on the
 * bus. Those return through the same queue and are then sent out like other events. Output
 * commands run the other way, from the MQTT bridge through SetOutput to the camera's worker.
 */
#include "serve/service/event_relay.h"

#include <future>

#include "serve/log/log.h"

namespace serve {
namespace {

constexpr size_t kMaxQueued = 4096;  // events waiting for the relay; more are dropped
constexpr auto kOutputWait = std::chrono::seconds(10);

// Model and firmware are left blank here; Describe fills them in once the camera plays.
std::vector<mqtt::CameraDevice> DevicesOf(const Config& c) {
  std::vector<mqtt::CameraDevice> out;
  for (const CameraConfig& cam : c.cameras) out.push_back({cam.id, cam.name, "", ""});
  return out;
}

std::map<std::string, motionmail::CameraMail> MailsOf(const Config& c) {
  std::map<std::string, motionmail::CameraMail> out;
  for (const CameraConfig& cam : c.cameras)
    out[cam.id] = {cam.mail.on_motion, cam.mail.to, std::chrono::seconds(cam.mail.min_interval_seconds)};
  return out;
}

}  // namespace

EventRelay::EventRelay(const Config& config, CameraSet& cameras, EventBus& bus, RecordingService* recordings)
    : config_(config), cameras_(cameras), bus_(bus), recordings_(recordings) {
  // Every configured camera gets its tracker here and the map does not grow later, so Handle
  // ignores motion from an unknown camera.
  for (const CameraConfig& c : config.cameras)
    motion_.emplace(c.id, MotionTracker(std::chrono::seconds(c.motion_off_seconds)));
  auto log = [](const std::string& line) { log::Info(line); };
  if (!config.mqtt.host.empty())
    mqtt_ = std::make_unique<mqtt::MqttBridge>(
        config.mqtt, DevicesOf(config),
        [this](const std::string& cam, int n, bool on) { return SetOutput(cam, n, on); },
        [](const std::string& line) { log::Warn(line); });
  if (!config.hooks.empty()) hooks_ = std::make_unique<hooks::HookSender>(config.hooks, log);
  // The motion picture for MQTT and the mail: the camera's newest, kept.
  for (const CameraConfig& c : config.cameras)
    if (c.motion && (mqtt_ || (!config.mail.server.empty() && c.mail.on_motion)))
      if (CameraHost* host = cameras.Find(c.id)) host->AddPictureTap([](const JpegPtr&) {});
  if (!config.mail.server.empty()) {
    const MailConfig& m = config.mail;
    mail_ = std::make_unique<motionmail::MotionMailer>(
        motionmail::MailServerSettings{m.server, m.security, m.ca_file, m.user, m.password, m.from},
        MailsOf(config));
  }
}

EventRelay::~EventRelay() { Stop(); }

void EventRelay::Start() {
  if (mqtt_) mqtt_->Start();
  if (hooks_) hooks_->Start();
  thread_ = std::thread([this] { Run(); });
  // Subscribed last, when the senders and the thread are already running to take the events.
  subscription_ = bus_.Subscribe([this](const BusEventPtr& e) {
    std::lock_guard<std::mutex> lock(mu_);
    // When the queue is full the newest event is dropped and those already waiting keep their
    // order.
    if (queue_.size() < kMaxQueued) queue_.push_back(e);
    cv_.notify_one();
  });
}

// Can be called again, as the destructor does. The subscription goes first so that no new events
// come in, and the thread is joined before the bridge and the hooks it uses are stopped.
void EventRelay::Stop() {
  subscription_.Reset();
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  cv_.notify_one();
  if (thread_.joinable()) thread_.join();
  if (mqtt_) mqtt_->Stop();
  if (hooks_) hooks_->Stop();
}

void EventRelay::Run() {
  auto next_rates = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    // The one-second limit wakes the thread without events too, because the end of a motion is
    // noticed only by looking at the clock.
    cv_.wait_for(lock, std::chrono::seconds(1), [&] { return stop_ || !queue_.empty(); });
    std::deque<BusEventPtr> events;
    events.swap(queue_);
    // Unlocked while working, so the bus handler can go on queueing during slow sends. Handle and
    // Timers also publish on the bus, whose handler takes this same mutex.
    lock.unlock();
    for (const BusEventPtr& e : events) Handle(e);
    Timers();
    if (mqtt_ && std::chrono::steady_clock::now() >= next_rates) {
      // Moves on by a fixed step and not from the present time, so a late pass does not shift the
      // ones after it.
      next_rates += kFrameRateEvery;
      for (const auto& cam : cameras_.all()) mqtt_->FrameRate(cam->config().id, cam->status().fps);
    }
    lock.lock();
  }
}

void EventRelay::Timers() {
  const auto now = std::chrono::steady_clock::now();
  // With a hold of 10 s and pictures showing motion at 0 s and 4 s, the motion ends at the first
  // pass from 14 s on.
  for (auto& [camera, tracker] : motion_)
    if (tracker.Quiet(now)) bus_.Publish(camera, {{"kind", "motion"}, {"active", false}});
}

void EventRelay::Handle(const BusEventPtr& e) {
  const nlohmann::json& d = e->data;
  const std::string kind = d.value("kind", "");
  const std::string& camera = e->camera;
  if (kind.empty() || camera.empty()) return;
  // A motion event without "active" is a single detection. It feeds the recorders and the tracker
  // and stops here, so hooks, MQTT and mail see only the start and the end.
  if (kind == "motion" && !d.contains("active")) {
    // A picture that showed motion.
    const auto now = std::chrono::steady_clock::now();
    if (recordings_) recordings_->Motion(camera, now);
    auto t = motion_.find(camera);
    if (t != motion_.end() && t->second.Detected(now))
      bus_.Publish(camera, {{"kind", "motion"}, {"active", true}});
    return;
  }
  if (hooks_) hooks_->Post(kind, e->text);
  if (!mqtt_ && !mail_) return;
  if (kind == "motion") {
    const bool active = d.value("active", false);
    if (mqtt_) mqtt_->Motion(camera, active);
    if (!active) return;
    CameraHost* host = cameras_.Find(camera);
    JpegPtr picture = host ? host->raw_feed()->latest() : nullptr;
    // Without a picture yet, neither mail nor snapshot goes out; the motion state has already been
    // sent.
    if (!picture) return;
    std::string jpeg(picture->bytes.begin(), picture->bytes.end());
    // The mail must come before the snapshot, which moves the JPEG bytes away.
    if (mail_ && mail_->Notify(camera, host->config().name, std::chrono::system_clock::now(), jpeg))
      log::Info("mail: motion on " + camera + ": mail queued");
    if (mqtt_) mqtt_->Snapshot(camera, std::move(jpeg));
  } else if (kind == "connection" && mqtt_) {
    const bool playing = d.value("state", "") == "playing";
    mqtt_->Connected(camera, playing);
    // insert reports true only the first time, so a reconnecting camera is not probed again.
    if (playing && described_.insert(camera).second) Describe(camera);
  } else if (kind == "input" && mqtt_) {
    for (int n : {1, 2}) {
      // A missing field counts as 0 and is published as off.
      mqtt_->Input(camera, n, d.value("input" + std::to_string(n), 0) != 0);
      mqtt_->Output(camera, n, d.value("output" + std::to_string(n), 0) != 0);
    }
  }
}

// The camera's model and firmware for its device entry, asked once.
void EventRelay::Describe(const std::string& camera) {
  CameraHost* host = cameras_.Find(camera);
  if (!host) return;
  mqtt::MqttBridge* bridge = mqtt_.get();
  const std::string name = host->config().name;
  host->Run([bridge, camera, name](tavik::Camera& cam) {
    auto info = cam.Probe();
    if (info.ok()) bridge->SetDevice({camera, name, info->model, info->firmware_version});
  });
}

std::optional<bool> EventRelay::SetOutput(const std::string& camera, int n, bool on) {
  CameraHost* host = cameras_.Find(camera);
  if (!host) return std::nullopt;
  // Shared with the job, which may still set the value after the wait below has given up.
  auto done = std::make_shared<std::promise<std::optional<bool>>>();
  auto answer = done->get_future();
  const bool queued = host->Run([done, n, on](tavik::Camera& cam) {
    std::optional<bool> state;
    if (cam.SetOutput(n, on).ok()) {
      auto rt = cam.ReadRealTime();
      // Prefers the state read back from the camera. If the switch worked but the reading failed,
      // the requested state is returned; if the switch failed, the answer stays empty.
      state = rt.ok() ? (n == 1 ? rt->io.output1 : rt->io.output2) != 0 : on;
    }
    done->set_value(state);
  });
  // Giving up after ten seconds does not cancel the job, so the output may still switch later.
  if (!queued || answer.wait_for(kOutputWait) != std::future_status::ready) return std::nullopt;
  std::optional<bool> state;
  try {
    state = answer.get();
  } catch (const std::future_error&) {  // the host stopped before the job ran
    return std::nullopt;
  }
  log::Info("mqtt: output " + std::to_string(n) + " of " + camera + " switched " + (on ? "on" : "off") +
            (state ? "" : " (no answer)"));
  return state;
}

}  // namespace serve
