// The camera's clock: read, or set (the page sends this computer's time).
#include <chrono>
#include <cstdio>
#include <optional>

#include "serve/http/responses.h"
#include "serve/routes/camera_job.h"

namespace serve {
namespace {

// Splits the time into whole days and the rest. Flooring keeps the rest between 0 and 86399
// seconds even for times before 1970. A four-digit year gives 19 characters, which fit buf with
// the closing null.
std::string ClockText(std::chrono::local_seconds t) {
  auto days = std::chrono::floor<std::chrono::days>(t);
  std::chrono::year_month_day ymd(days);
  std::chrono::hh_mm_ss hms(t - days);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), int(hms.hours().count()), int(hms.minutes().count()),
                int(hms.seconds().count()));
  return buf;
}

// "YYYY-MM-DD hh:mm:ss" (or with a T) as a local time.
std::optional<std::chrono::local_seconds> ParseClock(const std::string& text) {
  int y, mo, d, h, mi, sec;
  char sep;
  // All seven conversions must succeed, so a date without a time is refused. The %c takes whatever
  // stands between date and time, and the next test narrows it to a space or a T.
  if (std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d", &y, &mo, &d, &sep, &h, &mi, &sec) != 7)
    return std::nullopt;
  if (sep != ' ' && sep != 'T') return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(unsigned(mo)),
                                  std::chrono::day(unsigned(d))};
  // The calendar check catches days that a month lacks, such as 2023-02-30. A seconds value of 60
  // is refused too.
  if (!ymd.ok() || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59) return std::nullopt;
  // No time zone is applied: 07:08:09 is simply 25689 seconds added to the start of that day.
  return std::chrono::local_days(ymd) + std::chrono::hours(h) + std::chrono::minutes(mi) +
         std::chrono::seconds(sec);
}

void ReadClock(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  RunOnCamera(s, ex, [ex](CameraHost&, tavik::Camera& cam) {
    auto t = cam.ReadClock();
    ex->Reply(t.ok() ? http::Json(http::Status::ok, {{"time", ClockText(*t)}}) : StatusResponse(t.status()));
  });
}

void SetClock(Services& s, const std::shared_ptr<http::Exchange>& ex) {
  auto body = JsonBody(ex);
  if (!body) return;
  // If "time" is missing, the lookup adds a null, which is not a string and so leads to the 400
  // below.
  auto t = (*body)["time"].is_string() ? ParseClock((*body)["time"]) : std::nullopt;
  if (!t)
    return ex->Reply(http::Error(http::Status::bad_request, "expected {\"time\": \"YYYY-MM-DD hh:mm:ss\"}"));
  RunOnCamera(s, ex, [ex, t](CameraHost&, tavik::Camera& cam) {
    tavik::Status st = cam.SetClock(*t);
    // The answer repeats the time that was asked for; the clock is not read back.
    ex->Reply(st.ok() ? http::Json(http::Status::ok, {{"time", ClockText(*t)}}) : StatusResponse(st));
  });
}

}  // namespace

void AddClockRoutes(http::Router& router, Services& s) {
  router.Add(http::Verb::get, "/api/cameras/{id}/clock", [&s](const auto& ex) { ReadClock(s, ex); });
  router.Add(http::Verb::put, "/api/cameras/{id}/clock", [&s](const auto& ex) { SetClock(s, ex); });
}

}  // namespace serve
