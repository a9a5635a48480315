// tavik time: read a camera's clock, or set it (to a given time or to this
// computer's local time) and read it back.
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "commands.h"
#include "job_args.h"
#include "json_writer.h"

namespace {

constexpr char kJob[] = "tavik time";
constexpr char kUsage[] =
    "usage: tavik time --host HOST[:PORT] [--user U] [--password P] [--json]\n"
    "                  [--set \"YYYY-MM-DD hh:mm:ss\" | --set-now]\n"
    "Prints the camera's clock. --set sets it to the given time, --set-now to this\n"
    "computer's local time; the clock is then read back and printed. The password\n"
    "may also come from $TAVIK_PASSWORD.\n"
    "Exit status: 0 done, 1 when the camera did not take or give the time, 2 on a\n"
    "bad command line.\n";

struct Civil {
  int year, month, date, hour, minute, second;
};

bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}

// 0 = Sunday, as the camera counts its weekday.
int Weekday(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}

bool ParseTime(const std::string& s, Civil* t) {
  char tail = 0;
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t->year, &t->month, &t->date, &t->hour, &t->minute,
                  &t->second, &tail) != 6)
    return false;
  return t->year >= 1970 && t->year <= 9999 && t->month >= 1 && t->month <= 12 && t->date >= 1 &&
         t->date <= DaysIn(t->year, t->month) && t->hour >= 0 && t->hour <= 23 && t->minute >= 0 &&
         t->minute <= 59 && t->second >= 0 && t->second <= 59;
}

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
  Civil t{};
  if (set && !ParseTime(*set, &t))
    return cli::UsageError(kJob, "--set wants a valid \"YYYY-MM-DD hh:mm:ss\", got \"" + *set + "\"", kUsage);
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
    c.SetTime(SHORT(t.second), SHORT(t.minute), SHORT(t.hour), SHORT(t.date), SHORT(t.month),
              SHORT(Weekday(t.year, t.month, t.date)), SHORT(t.year), &r);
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
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  if (json)
    std::printf(
        "{\"time\":%s,\"year\":%d,\"month\":%d,\"date\":%d,\"hour\":%d,\"minute\":%d,\"second\":%d}\n",
        shell::JsonString(text).c_str(), y, mo, d, h, mi, s);
  else
    std::printf("%s\n", text);
  return cli::kOk;
}
