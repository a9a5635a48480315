// tavik time: read a camera's clock, or set it (to a given time or to this
// computer's local time) and read it back.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "commands.h"
#include "job_args.h"
#include "json_writer.h"
#include "time_text.h"

namespace {

constexpr char kJob[] = "tavik time";
constexpr char kUsage[] =
    "usage: tavik time --host HOST[:PORT] [--user U] [--password P] [--json]\n"
    "                  [--set YYYY-MM-DDThh:mm:ss | --set-now]\n"
    "Prints the camera's clock (ISO 8601 local time, 2026-12-24T13:05:09). --set\n"
    "sets it to the given time (a space instead of the T is taken too), --set-now\n"
    "to this computer's local time; the clock is then read back and printed. The\n"
    "password may also come from $TAVIK_PASSWORD.\n"
    "Exit status: 0 done, 1 when the camera did not take or give the time, 2 on a\n"
    "bad command line.\n";

}  // namespace

int RunTimeCommand(int argc, char** argv) {
  cli::CameraOptions cam;
  std::optional<std::string> set;
  bool set_now = false, json = false;
  std::vector<cli::Option> opts{
      {"--set", &set}, {"--set-now", nullptr, &set_now}, {"--json", nullptr, &json}};
  cam.AddTo(&opts);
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
    t = {lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec};
  }

  CGif89a3 c;
  if (!cli::OpenCamera(c, cam, kJob)) return cli::kFailed;
  LONG r = 0, err = 0;
  if (set || set_now) {
    c.SetTime(SHORT(t.second), SHORT(t.minute), SHORT(t.hour), SHORT(t.day), SHORT(t.month),
              SHORT(tools::Weekday(t.year, t.month, t.day)), SHORT(t.year), &r);
    c.get_ErrCode(&err);
    if (r != -1) {
      std::fprintf(stderr, "%s: the camera did not take the time (ErrCode %d)\n", kJob, int(err));
      return cli::kFailed;
    }
  }
  SHORT s = 0, mi = 0, h = 0, d = 0, mo = 0, day = 0, y = 0;
  c.GetTime(&s, &mi, &h, &d, &mo, &day, &y, &r);
  c.get_ErrCode(&err);
  if (r != -1) {
    std::fprintf(stderr, "%s: reading the camera's time failed (ErrCode %d)\n", kJob, int(err));
    return cli::kFailed;
  }
  const std::string text = tools::IsoTime({y, mo, d, h, mi, s});
  if (json)
    std::printf(
        "{\"time\":%s,\"year\":%d,\"month\":%d,\"date\":%d,\"hour\":%d,\"minute\":%d,\"second\":%d}\n",
        shell::JsonString(text).c_str(), y, mo, d, h, mi, s);
  else
    std::printf("%s\n", text.c_str());
  return cli::kOk;
}
