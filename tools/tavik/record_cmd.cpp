// tavik record: record the live video to an AVI file for a number of
// seconds, or until SIGINT, SIGTERM or q on the terminal ends it early.
//
// The recorder writes to a temporary file beside FILE, renamed over FILE
// once the recording is closed with its index: an interrupted or failed run
// never leaves a half-written FILE, and an existing FILE survives a run that
// recorded nothing.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "avi_summary.h"
#include "commands.h"
#include "job_args.h"
#include "json_writer.h"
#include "output_file.h"
#include "progress_line.h"
#include "stop_request.h"

namespace {

constexpr char kJob[] = "tavik record";
constexpr char kUsage[] =
    "usage: tavik record --host HOST[:PORT] [--user U] [--password P] --out FILE.avi\n"
    "                    [--seconds N] [--kbps 50|100|200|400|800|1600] [--motion-only]\n"
    "                    [--reconnect] [--json]\n"
    "Plays the live video and records it to FILE.avi for N seconds (default: until\n"
    "stopped). Ctrl-C, SIGTERM or q on the terminal end the recording early; the file\n"
    "is closed properly either way. FILE appears once the recording is closed (an\n"
    "existing file is replaced then, and kept when nothing was recorded); FILE - writes\n"
    "the AVI to standard output. --kbps chooses the compressor's data rate (default:\n"
    "its own); --motion-only records a picture only on motion (and one a second\n"
    "otherwise). When the camera stops sending for 5 s the recording ends with a\n"
    "warning; --reconnect waits for it instead until the time is up.\n"
    "Prints the file, its size, the camera's pictures in it, its frames (a time line\n"
    "of 30 a second; empty ones repeat the picture before) and its duration. Progress\n"
    "shows on a terminal. The password may also come from $TAVIK_PASSWORD.\n"
    "Exit status: 0 recorded (also when stopped early on request), 1 when recording\n"
    "did not start or the stream ended early, 2 on a bad command line.\n";

constexpr uint32_t kRecorderNotice = 1024;  // WM_USER: lParam says what happened
constexpr int kStartWaitMs = 10000;         // for the first picture to open the file
constexpr int kCloseWaitMs = 3000;          // for the next picture to close it
constexpr int kStallMs = 5000;              // no picture written for this long: the stream stalled
constexpr int kStepMs = 100;                // how often the job looks at keys, signals and progress
constexpr size_t kMaxAviPath = 259;         // AVIFileName holds 259 bytes

const char* NoticeText(intptr_t l) {
  switch (l) {
    case 1:
      return "writing a frame failed";
    case 2:
      return "the file passed its size limit";
    case 3:
      return "the AVI file or its compressed stream could not be made";
    case 7:
      return "free disk space fell below the minimum";
    case 8:
      return "free disk space is below the minimum";
    case 9:
      return "the system has no high-resolution counter";
    default:
      return nullptr;
  }
}

using Clock = std::chrono::steady_clock;

// Waits on the host window until `done` holds or the time is up, taking the
// recorder's notices as they come. Returns the first notice's lParam, or 0.
template <typename Done>
intptr_t Pump(win::HWND host, int ms, Done done) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done()) return 0;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return 0;
    // Short steps: `done` reads values the stream thread changes without a message.
    auto m = win::GetMessage(host, int(std::min<long long>(left.count(), kStepMs)));
    if (m && m->message == kRecorderNotice && NoticeText(m->lParam)) return m->lParam;
  }
}

struct Outcome {
  const char* early = nullptr;  // why the recording ended before its time, when it did
  intptr_t notice = 0;
};

// Records until the time is up, a stop is asked for, or the recording ends
// by itself. Shows progress on a terminal.
Outcome RecordUntilDone(CGif89a3& c, win::HWND host, long secs, bool reconnect, jobs::StopRequest& stop) {
  auto open = [&] {
    VARIANT_BOOL v = 0;
    c.get_RecordingInit(&v);
    return v != 0;
  };
  jobs::ProgressLine progress;
  const auto start = Clock::now();
  auto last_growth = start;
  long last_bytes = -1;
  bool stalled = false;
  Outcome o;
  for (;;) {
    const auto now = Clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
    if (secs > 0 && elapsed >= std::chrono::seconds(secs)) return o;
    if (stop.requested()) return o;
    if (!open()) {
      o.early = o.notice ? NoticeText(o.notice) : "the picture stream ended";
      return o;
    }
    const long bytes = cli::Number(c, &CGif89a3::get_AVIBytesWritten);
    if (bytes != last_bytes) {
      last_bytes = bytes;
      last_growth = now;
      if (stalled) progress.Note("pictures again");
      stalled = false;
    } else if (!stalled && now - last_growth >= std::chrono::milliseconds(kStallMs)) {
      if (!reconnect) {
        o.early = "the picture stream stalled (no picture for 5 s)";
        return o;
      }
      progress.Note("no picture for 5 s; waiting for the camera (--reconnect)");
      stalled = true;
    }
    double fps = 0;
    c.get_FrameRate(&fps);
    progress.Show(elapsed, uint64_t(bytes < 0 ? 0 : bytes), fps);
    if (intptr_t n = Pump(host, kStepMs, [] { return false; }); n && !o.notice) o.notice = n;
  }
}

}  // namespace

int RunRecordCommand(int argc, char** argv) {
  cli::CameraOptions cam;
  std::optional<std::string> out, seconds, kbps;
  bool motion_only = false, json = false, reconnect = false;
  std::vector<cli::Option> opts{{"--out", &out},
                                {"--seconds", &seconds},
                                {"--kbps", &kbps},
                                {"--motion-only", nullptr, &motion_only},
                                {"--reconnect", nullptr, &reconnect},
                                {"--json", nullptr, &json}};
  cam.AddTo(&opts);
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!cam.Check(kJob, kUsage)) return cli::kUsage;
  if (!out || out->empty()) return cli::UsageError(kJob, "--out FILE.avi is required", kUsage);
  long secs = 0, rate = 0;
  if (seconds && !cli::ParseLong(*seconds, 1, 86400, &secs))
    return cli::UsageError(kJob, "--seconds wants a number from 1 to 86400", kUsage);
  if (kbps && !(cli::ParseLong(*kbps, 50, 1600, &rate) &&
                (rate == 50 || rate == 100 || rate == 200 || rate == 400 || rate == 800 || rate == 1600)))
    return cli::UsageError(kJob, "--kbps wants 50, 100, 200, 400, 800 or 1600", kUsage);

  std::string err;
  auto file = tools::OutputFile::Open(*out, &err);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", kJob, err.c_str());
    return cli::kFailed;
  }
  if (file->temp_path().size() > kMaxAviPath)
    return cli::UsageError(kJob, "the path of FILE is too long", kUsage);
  const std::string shown = file->to_stdout() ? "standard output" : *out;

  CGif89a3 c;
  if (!cli::OpenCamera(c, cam, kJob)) return cli::kFailed;
  cli::HostWindows windows(c);
  c.put_AVIFileName(cli::Wide(file->temp_path()).get());
  c.put_KBytesPerSecond(LONG(rate));
  c.put_MotionDetectMode(motion_only ? 4 : 0);
  auto open = [&] {
    VARIANT_BOOL v = 0;
    c.get_RecordingInit(&v);
    return v != 0;
  };
  jobs::StopRequest stop;
  c.Play();
  c.StartRecording();
  intptr_t notice = Pump(windows.host(), kStartWaitMs, [&] { return open() || stop.requested(); });
  if (!open()) {
    c.StopRecording();
    c.Stop();
    if (stop.requested()) {
      std::fprintf(stderr, "%s: stopped (%s) before the first picture; nothing recorded\n", kJob, stop.why());
      return cli::kFailed;
    }
    std::fprintf(stderr, "%s: recording did not start: %s\n", kJob,
                 notice ? NoticeText(notice) : "no picture arrived");
    return cli::kFailed;
  }
  const std::string how_long = secs ? std::to_string(secs) + " s" : "until stopped";
  std::fprintf(stderr, "%s: recording %s to %s (%s ends it)\n", kJob, how_long.c_str(), shown.c_str(),
               stop.keys() ? "q or Ctrl-C" : "Ctrl-C");
  const Outcome o = RecordUntilDone(c, windows.host(), secs, reconnect, stop);
  c.StopRecording();
  // The file is closed at the next picture; without one in time, at once.
  Pump(windows.host(), kCloseWaitMs, [&] { return !open(); });
  if (open()) c.StopRecordingImmediately();
  c.Stop();

  const jobs::AviSummary n = jobs::SummarizeAvi(file->temp_path());
  if (!n.ok || n.pictures == 0) {
    std::fprintf(stderr, "%s: nothing was recorded%s%s\n", kJob, o.early ? ": " : "", o.early ? o.early : "");
    return cli::kFailed;
  }
  const uintmax_t size = file->size();
  if (!file->Commit(&err)) {
    std::fprintf(stderr, "%s: %s\n", kJob, err.c_str());
    return cli::kFailed;
  }
  // With the AVI on standard output the summary goes with the messages.
  std::FILE* summary = file->to_stdout() ? stderr : stdout;
  if (json)
    std::fprintf(summary, "{\"file\":%s,\"bytes\":%ju,\"pictures\":%ld,\"frames\":%ld,\"seconds\":%.3f}\n",
                 shell::JsonString(*out).c_str(), size, n.pictures, n.frames, n.seconds());
  else
    std::fprintf(summary, "%s: %ju bytes, %ld pictures, %ld frames, %.3f s\n", shown.c_str(), size,
                 n.pictures, n.frames, n.seconds());
  if (stop.why()) std::fprintf(stderr, "%s: stopped early (%s)\n", kJob, stop.why());
  if (o.early) {
    std::fprintf(stderr, "%s: warning: the recording ended early: %s\n", kJob, o.early);
    return cli::kFailed;
  }
  return cli::kOk;
}
