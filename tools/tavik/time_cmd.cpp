// tavik time: read a camera's clock, or set it (to a given time or to this
// computer's local time) and read it back.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "camera_options.h"
#include "commands.h"
#include "deadline.h"
#include "json_writer.h"
#include "time_text.h"

namespace {

// Reads a camera's clock, optionally after setting it, and prints the result. The command line is
// checked completely first, including the time to set, so a usage mistake ends with status 2
// before any camera is opened. Then come the deadline, the connection, the optional set and the
// read. What is printed comes from that final read, not from the value that was sent.
constexpr char kJob[] = "tavik time";
constexpr char kUsage[] =
    "usage: tavik time --host HOST[:PORT] [--user U] [--password P] [--json]\n"
    "                  [--set YYYY-MM-DDThh:mm:ss | --set-now] [--timeout S] [--verbose | --quiet]\n"
    "Prints the camera's clock (ISO 8601 local time, 2026-12-24T13:05:09). --set\n"
    "sets it to the given time (a space instead of the T is taken too), --set-now\n"
    "to this computer's local time; the clock is then read back and printed. The\n"
    "password may also come from $TAVIK_PASSWORD.\n"
    "--timeout S gives up after S seconds when the camera does not answer\n"
    "(default 15).\n"
    "Exit status: 0 done, 1 when the camera did not take or give the time (the cause\n"
    "is printed first), 2 on a bad command line.\n";

}  // namespace

int RunTimeCommand(int argc, char** argv) {
  cli::CameraOptions cam;
  std::optional<std::string> set;
  bool set_now = false, json = false;
  std::vector<cli::Option> opts{
      {"--set", &set}, {"--set-now", nullptr, &set_now}, {"--json", nullptr, &json}};
  cam.AddTo(&opts);
  // Help is a nonzero parse result too, since it must stop the run, but it leaves with success;
  // other results pass through as the exit status.
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!cam.Check(kJob, kUsage)) return cli::kUsage;
  if (set && set_now) return cli::UsageError(kJob, "--set and --set-now exclude each other", kUsage);
  tools::CivilTime t{};
  if (set) {
    auto parsed = tools::ParseTime(*set);
    if (!parsed)
      return cli::UsageError(kJob, "--set wants a valid YYYY-MM-DDThh:mm:ss, got \"" + *set + "\"", kUsage);
    t = *parsed;
  }
  if (set_now) {
    std::time_t now = std::time(nullptr);
    std::tm lt{};
    localtime_r(&now, &lt);
    // struct tm counts years from 1900 and months from 0: December 2026 arrives as 126 and 11 and
    // becomes 2026 and 12.
    t = {lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec};
  }

  // Constructed before Open and alive until return, so the timeout spans connecting, setting and
  // reading together.
  jobs::Deadline deadline(kJob, *cam.host, std::chrono::seconds(cam.timeout_s));
  tavik::Camera c;
  if (!cli::Open(c, cam, kJob)) return cli::kFailed;
  if (set || set_now) {
    if (tavik::Status s = c.SetClock(tools::ToLocal(t)); !s.ok()) return cli::Failed(kJob, s);
  }
  tavik::Result<std::chrono::local_seconds> clock = c.ReadClock();
  if (!clock.ok()) return cli::Failed(kJob, clock.status());
  const tools::CivilTime now = tools::ToCivil(*clock);
  const int y = now.year, mo = now.month, d = now.day, h = now.hour, mi = now.minute, s = now.second;
  const std::string text = tools::IsoTime(now);
  // JSON carries the ISO text and the same moment as plain numbers; the day of the month is under
  // "date".
  if (json)
    std::printf(
        "{\"time\":%s,\"year\":%d,\"month\":%d,\"date\":%d,\"hour\":%d,\"minute\":%d,\"second\":%d}\n",
        shell::JsonString(text).c_str(), y, mo, d, h, mi, s);
  else
    std::printf("%s\n", text.c_str());
  return cli::kOk;
}
