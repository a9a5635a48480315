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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camera_options.h"
#include "commands.h"
#include "deadline.h"
#include "json_writer.h"
#include "output_file.h"
#include "progress_line.h"
#include "stop_request.h"

namespace {

constexpr char kJob[] = "tavik record";
constexpr char kUsage[] =
    "usage: tavik record --host HOST[:PORT] [--user U] [--password P] --out FILE.avi\n"
    "                    [--seconds N] [--kbps 50|100|200|400|800|1600] [--motion-only]\n"
    "                    [--reconnect] [--json] [--timeout S] [--verbose | --quiet]\n"
    "Plays the live video and records it to FILE.avi for N seconds (default: until\n"
    "stopped). Ctrl-C, SIGTERM or q on the terminal end the recording early; the file\n"
    "is closed properly either way. FILE appears once the recording is closed (an\n"
    "existing file is replaced then, and kept when nothing was recorded); FILE - writes\n"
    "the AVI to standard output. --kbps chooses the compressor's data rate (default:\n"
    "its own); --motion-only records a picture only on motion (and one a second\n"
    "otherwise). When the stream drops or the camera sends nothing for 5 s the\n"
    "recording ends with a warning; --reconnect waits for the camera instead until\n"
    "the time is up.\n"
    "Prints the file, its size, the camera's pictures in it, its frames (a time line\n"
    "of 30 a second; empty ones repeat the picture before) and its duration. Progress\n"
    "shows on a terminal. The password may also come from $TAVIK_PASSWORD.\n"
    "--timeout S gives up after S seconds when the camera does not answer while\n"
    "the recording starts (default 15).\n"
    "Exit status: 0 recorded (also when stopped early on request), 1 when recording\n"
    "did not start or the stream ended early, 2 on a bad command line.\n";

constexpr auto kStartWait = std::chrono::seconds(10);        // for the first picture to open the file
constexpr auto kStartStep = std::chrono::milliseconds(250);  // one try of the start, between looks at a stop
constexpr auto kStall = std::chrono::seconds(5);             // no picture for this long: the stream stalled
constexpr auto kStep = std::chrono::milliseconds(100);  // how often the job looks at keys, signals, progress
constexpr size_t kMaxAviPath = 259;                     // the recorder's file name holds 259 bytes

using Clock = std::chrono::steady_clock;

// Starts the recording; the start is tried in short steps so that a stop
// asked for meanwhile is taken at once. A cause that is known (a refused
// login or connection, an unwritable file) ends it at once as well.
tavik::Status Start(tavik::Camera& c, const std::string& path, tavik::RecordOptions o,
                    jobs::StopRequest& stop, bool* stopped) {
  o.wait = std::chrono::duration_cast<std::chrono::milliseconds>(kStartStep);
  const auto deadline = Clock::now() + kStartWait;
  for (;;) {
    tavik::Status s = c.StartRecording(path, o);
    if (s.ok() || s.cause() != tavik::Cause::kTimedOut) return s;
    const tavik::Status stream = c.last_failure();
    if (!stream.ok() && stream.cause() != tavik::Cause::kTimedOut) return stream;
    if ((*stopped = stop.requested())) return s;
    if (Clock::now() >= deadline)
      return tavik::Status(tavik::Cause::kTimedOut, "no picture to record within 10 s", s.where());
  }
}

struct Outcome {
  std::string early;  // why the recording ended before its time, when it did
};

// Records until the time is up, a stop is asked for, or the stream fails.
// Shows progress on a terminal.
Outcome RecordUntilDone(tavik::Camera& c, long secs, bool reconnect, jobs::StopRequest& stop) {
  jobs::ProgressLine progress;
  const auto start = Clock::now();
  auto last_picture = start;
  tavik::Counters seen = c.counters();
  bool waiting = false;
  for (;;) {
    const auto now = Clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
    if ((secs > 0 && elapsed >= std::chrono::seconds(secs)) || stop.requested()) return {};
    const tavik::RecordingInfo rec = c.recording();
    if (!rec.active)
      return {rec.failure.ok() ? std::string("the recording was closed") : rec.failure.message()};
    const tavik::Counters n = c.counters();
    if (n.pictures != seen.pictures) {
      last_picture = now;
      if (waiting) progress.Note("pictures again");
      waiting = false;
    }
    const bool dropped = n.reconnects != seen.reconnects;
    seen = n;
    if (dropped || (!waiting && now - last_picture >= kStall)) {
      const tavik::Status why = c.last_failure();
      const std::string what = dropped ? "the picture stream dropped" + (why.ok() ? "" : ": " + why.message())
                                       : std::string("the picture stream stalled (no picture for 5 s)");
      if (!reconnect) return {what};
      if (!waiting) progress.Note(what + "; waiting for the camera (--reconnect)");
      waiting = true;
    }
    progress.Show(elapsed, rec.pictures, rec.bytes_written, c.frame_rate());
    std::this_thread::sleep_for(kStep);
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

  // The limit covers opening the camera; the start has its own wait below.
  auto deadline = std::make_unique<jobs::Deadline>(kJob, *cam.host, std::chrono::seconds(cam.timeout_s));
  deadline->RemoveOnExpiry(file->temp_path());
  tavik::Camera c;
  cli::TraceEvents(c, cam, kJob);
  if (!cli::Open(c, cam, kJob)) return cli::kFailed;
  deadline.reset();
  jobs::StopRequest stop;
  if (tavik::Status s = c.Play(); !s.ok()) return cli::Failed(kJob, s);
  bool stopped = false;
  tavik::Status started =
      Start(c, file->temp_path(), {.kbps = int(rate), .motion_only = motion_only}, stop, &stopped);
  if (!started.ok()) {
    c.Stop();
    if (stopped) {
      std::fprintf(stderr, "%s: stopped (%s) before the first picture; nothing recorded\n", kJob, stop.why());
      return cli::kFailed;
    }
    return cli::Failed(kJob, started);
  }
  const std::string how_long = secs ? std::to_string(secs) + " s" : "until stopped";
  cli::Note(cam, kJob, "recording %s to %s (%s ends it)", how_long.c_str(), shown.c_str(),
            stop.keys() ? "q or Ctrl-C" : "Ctrl-C");
  const Outcome o = RecordUntilDone(c, secs, reconnect, stop);
  tavik::Result<tavik::RecordingInfo> closed = c.StopRecording();
  c.Stop();
  if (!closed.ok()) return cli::Failed(kJob, closed.status());

  const tavik::RecordingInfo& n = *closed;
  if (n.frames_written == 0) {
    std::fprintf(stderr, "%s: nothing was recorded%s%s\n", kJob, o.early.empty() ? "" : ": ",
                 o.early.c_str());
    return cli::kFailed;
  }
  const uintmax_t size = file->size();
  if (!file->Commit(&err)) {
    std::fprintf(stderr, "%s: %s\n", kJob, err.c_str());
    return cli::kFailed;
  }
  // With the AVI on standard output the summary goes with the messages.
  std::FILE* summary = file->to_stdout() ? stderr : stdout;
  if (!(cam.quiet && summary == stderr)) {
    if (json)
      std::fprintf(summary, "{\"file\":%s,\"bytes\":%ju,\"pictures\":%ju,\"frames\":%ju,\"seconds\":%.3f}\n",
                   shell::JsonString(*out).c_str(), size, uintmax_t(n.frames_written),
                   uintmax_t(n.time_line_frames), n.seconds());
    else
      std::fprintf(summary, "%s: %ju bytes, %ju pictures, %ju frames, %.3f s\n", shown.c_str(), size,
                   uintmax_t(n.frames_written), uintmax_t(n.time_line_frames), n.seconds());
  }
  if (stop.why()) cli::Note(cam, kJob, "stopped early (%s)", stop.why());
  if (!o.early.empty()) {
    std::fprintf(stderr, "%s: warning: the recording ended early: %s\n", kJob, o.early.c_str());
    return cli::kFailed;
  }
  return cli::kOk;
}
