/*
 * Makes a recorder for each camera whose mode is not off and feeds it through a tap on that
 * camera's raw pictures. The constructor sets up recorders and taps, Start opens the storage that
 * indexes closed segments, and Stop takes recorders, storage and pool down in that order. Recorder
 * events come back through OnRecorderEvent, which updates the storage, writes the log and
 * publishes JSON on the bus. The configuration is held by reference and must outlive the service.
 */
#include "serve/service/recording_service.h"

#include "serve/log/log.h"
#include "serve/record/picture_arena.h"
#include "serve/record/retention_plan.h"

namespace serve {
namespace {

const char* ModeName(record::RecordMode m) {
  switch (m) {
    case record::RecordMode::kContinuous:
      return "continuous";
    case record::RecordMode::kMotion:
      return "motion";
    case record::RecordMode::kOff:
      break;
  }
  // Reached by kOff, and by a value outside the enum as well.
  return "off";
}

record::RecorderSettings SettingsOf(const CameraConfig& c, const std::filesystem::path& storage) {
  record::RecorderSettings s;
  s.camera = c.id;
  s.storage = storage.string();
  s.format = c.record.format;
  s.writer.kbytes_per_second = c.record.kbytes_per_second;
  s.writer.h264_preset = c.record.h264_preset;
  s.writer.h264_crf = c.record.h264_crf;
  // The camera's view as its page shows it; the stamp in the viewer's style (a box unless transparent).
  s.writer.view.rotate = c.rotate;
  s.writer.view.mirror = c.mirror;
  // 2 stands for the transparent stamp and 1 for the other styles; without record.stamp the
  // writer's default stays.
  if (c.record.stamp) s.writer.view.stamp = c.stamp == Stamp::kTransparent ? 2 : 1;
  s.policy = {c.record.mode, std::chrono::seconds(c.record.segment_seconds),
              std::chrono::seconds(c.record.pre_seconds), std::chrono::seconds(c.record.post_seconds)};
  return s;
}

// The wall-clock time of a picture that arrived at `arrived`.
std::chrono::system_clock::time_point WallOf(std::chrono::steady_clock::time_point arrived) {
  // A steady time has no date, so the picture's age is taken on the steady clock and subtracted
  // from the wall clock: one that arrived 40 ms ago gets the present wall time less 40 ms.
  const auto late = std::chrono::steady_clock::now() - arrived;
  return std::chrono::system_clock::now() -
         std::chrono::duration_cast<std::chrono::system_clock::duration>(late);
}

// The configured storage, or "recordings" in the data directory.
std::filesystem::path StorageDir(const Config& c) {
  return c.server.storage.dir.empty() ? c.server.data_dir / "recordings" : c.server.storage.dir;
}

// The API's id of a segment file in the storage.
std::string IdOf(const std::filesystem::path& p) {
  // The last three parts of the path make the id: door/2024-05-01/10-00-00.avi becomes
  // door.2024-05-01.10-00-00.avi. A path that does not parse gives an empty id.
  auto name = record::SegmentName::FromParts(p.parent_path().parent_path().filename().string(),
                                             p.parent_path().filename().string(), p.filename().string());
  return name ? name->Id() : "";
}

}  // namespace

RecordingService::RecordingService(const Config& config, CameraSet& cameras, EventBus& bus)
    : config_(config), bus_(bus) {
  for (const CameraConfig& c : config.cameras) {
    settings_[c.id] = c.record;
    if (c.record.mode == record::RecordMode::kOff) continue;
    // Made with the first camera that records, so a host that records nothing has no pool.
    if (!pool_) pool_ = std::make_unique<record::RecorderPool>();
    auto rec = std::make_unique<record::CameraRecorder>(
        SettingsOf(c, StorageDir(config)), [this](const record::RecorderEvent& e) { OnRecorderEvent(e); },
        pool_.get());
    // The tap below keeps this bare pointer. It stays valid because recorders_ holds the recorder
    // until the service is destroyed, even after Stop; no picture may reach the tap later than
    // that.
    record::CameraRecorder* r = rec.get();
    if (CameraHost* host = cameras.Find(c.id)) {
      // Copied straight into the recorder's pages, where the avi-mjpeg
      // writer hands them to the disk from.
      auto arena = std::make_shared<record::PictureArena>();
      host->AddRawPictureTap([r, arena](const tavik::Picture& p) {
        r->Push(arena->Copy(p.jpeg, p.arrived, WallOf(p.arrived), p.sequence));
      });
    }
    recorders_[c.id] = std::move(rec);
  }
}

RecordingService::~RecordingService() { Stop(); }

bool RecordingService::Start() {
  const StorageConfig& sc = config_.server.storage;
  record::StorageSettings ss;
  ss.dir = StorageDir(config_).string();
  // The shift turns mebibytes into bytes: 500 becomes 524288000.
  ss.limits = {sc.max_bytes, sc.max_age_days, sc.min_free_mb << 20};
  storage_ = std::make_unique<record::Storage>(ss, [](const std::string& line) { log::Info(line); });
  // Nothing records: the recordings already there are still listed, but no
  // folder is made for none.
  if (!storage_->Open(!recorders_.empty())) {
    // From here storage() returns null. The recorders are stopped but stay in the map, so status()
    // still finds them and the taps' pointers still hold.
    storage_.reset();
    for (auto& [id, rec] : recorders_) rec->Stop();
    log::Error("recordings: the storage " + ss.dir + " is not usable; nothing is recorded");
    return false;
  }
  started_ = true;
  // Each limit that is set adds a piece ending in a comma, and the last comma is cut off: an age
  // limit of 7 alone logs as "; at most 7 days". A limit of 0 is left out.
  std::string limits;
  if (sc.max_bytes) limits += " at most " + record::ByteText(sc.max_bytes) + ",";
  if (sc.max_age_days) limits += " at most " + std::to_string(sc.max_age_days) + " days,";
  if (sc.min_free_mb) limits += " keeping " + record::ByteText(sc.min_free_mb << 20) + " free,";
  if (!limits.empty()) limits.pop_back();
  if (recorders_.empty() && storage_->index().size() == 0) return true;
  log::Info("recordings: " + ss.dir + " holds " + std::to_string(storage_->index().size()) + " segments (" +
            record::ByteText(storage_->index().total_bytes()) + ")" + (limits.empty() ? "" : ";" + limits));
  return true;
}

void RecordingService::Stop() {
  // Recorders stop first, because closing their open segments raises events that still need
  // storage_ to index the files; the pool goes last, as the recorders were built on it. The
  // destructor calls Stop again after an explicit one, so stopping a recorder twice must be
  // harmless.
  for (auto& [id, rec] : recorders_) rec->Stop();
  storage_.reset();
  pool_.reset();
}

void RecordingService::Motion(const std::string& camera, std::chrono::steady_clock::time_point at) {
  // Motion from an unknown camera, or from one that does not record, is ignored.
  if (auto it = recorders_.find(camera); it != recorders_.end()) it->second->Motion(at);
}

std::vector<RecorderStatus> RecordingService::status() const {
  std::vector<RecorderStatus> out;
  // Walks the configuration rather than recorders_, so cameras that are off are listed too, in
  // configured order, with state "off" and zero CPU time.
  for (const CameraConfig& c : config_.cameras) {
    RecorderStatus s;
    s.camera = c.id;
    s.mode = ModeName(c.record.mode);
    s.format = std::string(record::SegmentFormatName(c.record.format));
    auto it = recorders_.find(c.id);
    s.state = it == recorders_.end() ? "off" : it->second->state_text();
    if (it != recorders_.end()) {
      s.counters = it->second->counters();
      s.cpu_seconds = it->second->cpu_seconds();
    }
    out.push_back(std::move(s));
  }
  return out;
}

void RecordingService::OnRecorderEvent(const record::RecorderEvent& e) {
  using Kind = record::RecorderEvent::Kind;
  const record::ClosedSegment& seg = e.segment;
  nlohmann::json j = {{"kind", "recording"}};
  switch (e.kind) {
    case Kind::kOpened:
      j["segment"] = "opened";
      j["id"] = seg.name.Id();
      log::Debug("recordings: " + e.camera + ": writing " + seg.part);
      break;
    case Kind::kClosed:
    case Kind::kRecovered:
      j["segment"] = e.kind == Kind::kClosed ? "closed" : "recovered";
      // Without a path there is no file to index or announce: the event ends here and never
      // reaches the bus.
      if (seg.path.empty()) return;
      j["id"] = IdOf(seg.path);
      j["seconds"] = seg.seconds;
      j["pictures"] = seg.pictures;
      j["bytes"] = seg.bytes;
      // The storage hears of the file before the bus does. It is null until Start has made it and
      // after a failed Start.
      if (storage_) storage_->Added(seg.path, seg.seconds);
      log::Info("recordings: " + e.camera + ": " + std::string(j["segment"]) + " " + seg.path);
      break;
    case Kind::kFailed:
      j["segment"] = "failed";
      j["text"] = e.text;
      log::Warn("recordings: " + e.camera + ": " + e.text);
      break;
    case Kind::kPaused:
      j["segment"] = "paused";
      j["text"] = e.text;
      log::Warn("recordings: " + e.camera + ": paused: " + e.text);
      if (storage_) storage_->Wake();  // retention may make room
      break;
    case Kind::kResumed:
      j["segment"] = "resumed";
      log::Info("recordings: " + e.camera + ": resumed");
      break;
  }
  bus_.Publish(e.camera, std::move(j));
}

}  // namespace serve
