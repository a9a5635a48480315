// The recordings: their list by camera and time, one downloaded (with byte
// ranges, for a browser's video element), one deleted; and the recording
// state of the cameras and the storage.
#include <optional>

#include "serve/host/camera_set.h"
#include "serve/http/exchange.h"
#include "serve/http/responses.h"
#include "serve/log/log.h"
#include "serve/recordings/file_download.h"
#include "serve/recordings/local_time.h"
#include "serve/routes/services.h"
#include "serve/service/recording_service.h"

namespace serve {
namespace {

// A list that reaches this length simply ends; the client gets at further segments with a narrower
// from and to.
constexpr size_t kMaxListed = 5000;

// On null the exchange has already been answered with 503, so the caller must return without a
// second reply.
record::Storage* StorageOf(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  record::Storage* st = s.recordings ? s.recordings->storage() : nullptr;
  if (!st)
    ex->Reply(http::Error(http::Status::service_unavailable, "recordings are not available (see the log)"));
  return st;
}

// Seconds are rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3. The url leads back
// to Download and Delete, which look the segment up by the same id.
nlohmann::json SegmentJson(const record::SegmentInfo& i) {
  const std::string id = i.name.Id();
  return {{"id", id},
          {"camera", i.name.camera},
          {"start", LocalIsoTime(i.start())},
          {"seconds", std::round(i.seconds * 10) / 10},
          {"bytes", i.bytes},
          {"format", std::string(record::SegmentFormatName(i.format))},
          {"url", "/api/recordings/" + id}};
}

void List(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  record::Storage* st = StorageOf(s, ex);
  if (!st) return;
  // A bound that the query leaves out keeps its extreme value, so that side of the period stays
  // open.
  auto from = std::chrono::system_clock::time_point::min(), to = std::chrono::system_clock::time_point::max();
  // Both keys take the same path: bound points at from or to, and the parsed time is written
  // through it. The first unreadable time ends the request with 400.
  for (auto [key, bound] : {std::pair{"from", &from}, std::pair{"to", &to}}) {
    if (const std::string* v = ex->query(key)) {
      auto t = ParseIsoTime(*v);
      if (!t)
        return ex->Reply(
            http::Error(http::Status::bad_request, std::string(key) + " must be an ISO 8601 time"));
      *bound = *t;
    }
  }
  std::string camera;
  if (const std::string* c = ex->query("camera")) {
    // An unknown camera is a 404 here, where Days filters by the name alone and answers with an
    // empty list.
    if (!s.cameras->Find(*c))
      return ex->Reply(http::Error(http::Status::not_found, "no camera '" + *c + "'"));
    camera = *c;
  }
  nlohmann::json list = nlohmann::json::array();
  for (const record::SegmentInfo& i : st->index().Query(camera, from, to)) {
    if (list.size() == kMaxListed) break;
    list.push_back(SegmentJson(i));
  }
  ex->Reply(http::Json(http::Status::ok, list));
}

// The days that hold recordings of one camera (of all when none is given),
// oldest first, with how many segments and bytes each.
void Days(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  record::Storage* st = StorageOf(s, ex);
  if (!st) return;
  const std::string* camera = ex->query("camera");
  // Maps the day to its segment count and byte total, both starting at 0: segments of 10 and 20
  // bytes on one day give 2 and 30. The map's key order is the order of the answer, so oldest
  // first holds as long as the text of Day() sorts by date.
  std::map<std::string, std::pair<uint64_t, uint64_t>> days;
  for (const record::SegmentInfo& i : st->index().All()) {
    if (camera && i.name.camera != *camera) continue;
    auto& d = days[i.name.Day()];
    ++d.first;
    d.second += i.bytes;
  }
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [day, d] : days)
    list.push_back({{"day", day}, {"segments", d.first}, {"bytes", d.second}});
  ex->Reply(http::Json(http::Status::ok, list));
}

// Does not go through StorageOf, because the status must be readable when there is no storage. It
// still answers 200 then, without the "storage" member, and with an empty camera list if the
// recording service itself is absent.
void StatusOf(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  nlohmann::json cams = nlohmann::json::array();
  if (s.recordings)
    for (const RecorderStatus& r : s.recordings->status())
      cams.push_back({{"camera", r.camera},
                      {"mode", r.mode},
                      {"format", r.format},
                      {"state", r.state},
                      {"written", r.counters.written},
                      {"dropped", r.counters.dropped},
                      {"skipped", r.counters.skipped},
                      {"segments", r.counters.segments}});
  nlohmann::json out = {{"cameras", cams}};
  if (record::Storage* st = s.recordings ? s.recordings->storage() : nullptr) {
    // The limits reported are those of the configuration; the figures beside them are asked of the
    // storage at the time of the request.
    const StorageConfig& c = s.config.server.storage;
    // Free space is null while it cannot be known (the folder is made when a
    // camera first records), never a made-up 0.
    const std::optional<uint64_t> free_bytes = st->FreeBytes();
    out["storage"] = {{"dir", st->dir()},
                      {"segments", st->index().size()},
                      {"bytes", st->index().total_bytes()},
                      {"free_bytes", free_bytes ? nlohmann::json(*free_bytes) : nlohmann::json()},
                      {"max_bytes", c.max_bytes},
                      {"max_age_days", c.max_age_days},
                      {"min_free_mb", c.min_free_mb}};
  }
  ex->Reply(http::Json(http::Status::ok, out));
}

void Download(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  record::Storage* st = StorageOf(s, ex);
  if (!st) return;
  // The id only ever names a file through the index: nothing of the request
  // goes into a path.
  auto info = st->index().Find(ex->param("id"));
  // Retention may still delete the file after this lookup; SendDownload then answers 404 when it
  // cannot open it.
  if (!info) return ex->Reply(http::Error(http::Status::not_found, "no recording '" + ex->param("id") + "'"));
  const std::string* dl = ex->query("download");
  // Only download=1 passes a name to save under. Otherwise save_as stays empty, no
  // Content-Disposition is sent, and a browser can play the answer in place.
  SendDownload(ex,
               {info->path, info->name.ext == "mp4" ? "video/mp4" : "video/x-msvideo",
                dl && *dl == "1" ? info->name.Id() : ""},
               s.config.server.viewer_timeout);
}

void Delete(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  record::Storage* st = StorageOf(s, ex);
  if (!st) return;
  // The reason carries the user's name, so the storage's log tells a deletion by hand from one by
  // retention.
  if (!st->Delete(ex->param("id"), "deleted by " + ex->user()))
    return ex->Reply(http::Error(http::Status::not_found, "no recording '" + ex->param("id") + "'"));
  ex->Reply(http::MakeResponse(http::Status::no_content, "", "text/plain"));
}

}  // namespace

// The handlers keep a reference to s, so the Services must outlive the router. The pattern with
// {id} also fits "status" and "days"; keep those fixed paths ahead of it. With head set, HEAD
// requests reach Download too, and SendDownload leaves out the body for them.
void AddSegmentRoutes(http::Router& router, Services& s) {
  router.Add(http::Verb::get, "/api/recordings", [&s](const auto& ex) { List(s, ex); });
  router.Add(http::Verb::get, "/api/recordings/status", [&s](const auto& ex) { StatusOf(s, ex); });
  router.Add(http::Verb::get, "/api/recordings/days", [&s](const auto& ex) { Days(s, ex); });
  router.Add(http::Verb::get, "/api/recordings/{id}", [&s](const auto& ex) { Download(s, ex); },
             {.head = true});
  router.Add(http::Verb::delete_, "/api/recordings/{id}", [&s](const auto& ex) { Delete(s, ex); });
}

}  // namespace serve
