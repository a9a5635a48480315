// tavik snapshot: one picture of the live video to a JPEG file, either as
// the control shows it (rotated, mirrored, date-stamped, encoded anew) or,
// with --raw, the JPEG bytes as the camera sent them.
//
// The file appears whole or not at all: the picture goes to a temporary file
// beside FILE (output_file.h), renamed over FILE once it is complete.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "camera_options.h"
#include "commands.h"
#include "deadline.h"
#include "json_writer.h"
#include "output_file.h"

namespace {

constexpr char kJob[] = "tavik snapshot";
constexpr char kUsage[] =
    "usage: tavik snapshot --host HOST[:PORT] [--user U] [--password P] --out FILE\n"
    "                      [--stamp] [--rotate DEGREES] [--mirror] [--raw] [--wait SECONDS]\n"
    "                      [--json] [--verbose | --quiet]\n"
    "Plays the live video and writes the next picture to FILE as a JPEG file, as the\n"
    "control shows it: --rotate turns it (any angle), --mirror flips it left to right,\n"
    "--stamp draws the camera's date and time on it. --raw writes the picture as the\n"
    "camera sent it instead (its JPEG data only; none of the three apply). --wait\n"
    "bounds the whole job (default 10 s); a refused connection or login ends it at\n"
    "once. FILE must be a regular file or a new name (not a directory,\n"
    "device, FIFO, socket or symbolic link); it appears whole or not at all. FILE -\n"
    "writes the JPEG to standard output. The password may also come from\n"
    "$TAVIK_PASSWORD.\n"
    "Exit status: 0 written, 1 no picture (the cause is printed first) or FILE not\n"
    "writable, 2 on a bad command line.\n";

}  // namespace

int RunSnapshotCommand(int argc, char** argv) {
  cli::CameraOptions cam;
  std::optional<std::string> out, rotate, wait;
  bool stamp = false, mirror = false, raw = false, json = false;
  std::vector<cli::Option> opts{{"--out", &out},
                                {"--rotate", &rotate},
                                {"--wait", &wait},
                                {"--stamp", nullptr, &stamp},
                                {"--mirror", nullptr, &mirror},
                                {"--raw", nullptr, &raw},
                                {"--json", nullptr, &json}};
  cam.AddTo(&opts, /*with_timeout=*/false);
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!cam.Check(kJob, kUsage)) return cli::kUsage;
  if (!out || out->empty()) return cli::UsageError(kJob, "--out FILE is required", kUsage);
  long angle = 0, wait_s = 10;
  if (rotate && !cli::ParseLong(*rotate, -359, 359, &angle))
    return cli::UsageError(kJob, "--rotate wants degrees from -359 to 359", kUsage);
  if (wait && !cli::ParseLong(*wait, 1, 3600, &wait_s))
    return cli::UsageError(kJob, "--wait wants seconds from 1 to 3600", kUsage);
  if (raw && (stamp || mirror || rotate))
    return cli::UsageError(
        kJob, "--raw takes the picture as sent: --stamp, --rotate and --mirror do not apply", kUsage);
  std::string err;
  auto file = tools::OutputFile::Open(*out, &err);
  if (!file) {
    std::fprintf(stderr, "%s: %s\n", kJob, err.c_str());
    return cli::kFailed;
  }

  // --wait bounds the whole job: a camera that never answers is given up at
  // the same time as one that sends no picture.
  jobs::Deadline deadline(kJob, *cam.host, std::chrono::seconds(wait_s + 1), std::chrono::seconds(wait_s));
  deadline.RemoveOnExpiry(file->temp_path());
  tavik::Camera c;
  cli::TraceEvents(c, cam, kJob);
  if (!cli::Open(c, cam, kJob)) return cli::kFailed;
  tavik::ViewSettings view = c.view();
  view.rotate = int(angle);
  view.mirror = mirror;
  view.date_stamp = stamp ? tavik::DateStamp::kBox : tavik::DateStamp::kNone;
  c.SetView(view);
  tavik::Result<std::vector<uint8_t>> jpeg = c.Snapshot({.raw = raw, .wait = std::chrono::seconds(wait_s)});
  if (!jpeg.ok()) return cli::Failed(kJob, jpeg.status());
  if (!file->Write(*jpeg, &err) || !file->Commit(&err)) {
    std::fprintf(stderr, "%s: %s\n", kJob, err.c_str());
    return cli::kFailed;
  }
  // With the picture on standard output the summary goes with the messages.
  std::FILE* summary = file->to_stdout() ? stderr : stdout;
  const std::string shown = file->to_stdout() ? "standard output" : *out;
  if (cam.quiet && summary == stderr) return cli::kOk;
  if (json)
    std::fprintf(summary, "{\"file\":%s,\"bytes\":%zu}\n", shell::JsonString(*out).c_str(), jpeg->size());
  else
    std::fprintf(summary, "%s: %zu bytes\n", shown.c_str(), jpeg->size());
  return cli::kOk;
}
