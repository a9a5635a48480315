// tavik snapshot: one picture of the live video to a JPEG file, either as the
// control shows it (Capture: rotated, mirrored, date-stamped, encoded anew)
// or, with --raw, the JPEG bytes as the camera sent them.
//
// The file appears whole or not at all: the picture goes to a temporary file
// beside FILE (output_file.h), which is renamed over FILE once it is
// complete.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "job_args.h"
#include "json_writer.h"
#include "output_file.h"
#include "session/snapshot.h"

namespace {

constexpr char kJob[] = "tavik snapshot";
constexpr char kUsage[] =
    "usage: tavik snapshot --host HOST[:PORT] [--user U] [--password P] --out FILE\n"
    "                      [--stamp] [--rotate DEGREES] [--mirror] [--raw] [--wait SECONDS]\n"
    "                      [--json]\n"
    "Plays the live video and writes the next picture to FILE as a JPEG file, as the\n"
    "control shows it: --rotate turns it (any angle), --mirror flips it left to right,\n"
    "--stamp draws the camera's date and time on it. --raw writes the last received\n"
    "picture as the camera sent it instead (its JPEG data only; none of the three\n"
    "apply). --wait bounds the wait for the picture (default 10 s). FILE must be a\n"
    "regular file or a new name (not a directory, device, FIFO, socket or symbolic\n"
    "link); it appears whole or not at all. FILE - writes the JPEG to standard\n"
    "output. The password may also come from $TAVIK_PASSWORD.\n"
    "Exit status: 0 written, 1 no picture in time or FILE not writable, 2 on a bad\n"
    "command line.\n";

constexpr uint32_t kSnapshotWritten = 1026;  // WM_USER + 2, posted after Capture's file

// Capture's file name field holds 259 bytes.
constexpr size_t kMaxCapturePath = 259;

// The JPEG data of a picture as the stream handed it on: from the HTTP stream
// the bytes after the end-of-image marker are the part's boundary, not image.
size_t JpegLength(const std::vector<uint8_t>& b, size_t n) {
  if (n < 4 || b[0] != 0xFF || b[1] != 0xD8) return n;
  for (size_t i = n - 1; i >= 1; --i)
    if (b[i - 1] == 0xFF && b[i] == 0xD9) return i + 1;
  return n;
}

// Waits for message `msg` on the host window until the deadline.
bool WaitMessage(win::HWND host, uint32_t msg, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    auto m = win::GetMessage(host, int(left.count()));
    if (m && m->message == msg) return true;
  }
}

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
  cam.AddTo(&opts);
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
  const std::string& temp = file->temp_path();
  if (!raw && temp.size() > kMaxCapturePath)
    return cli::UsageError(kJob, "the path of FILE is too long", kUsage);

  CGif89a3 c;
  if (!cli::OpenCamera(c, cam, kJob)) return cli::kFailed;
  cli::HostWindows windows(c);
  c.put_RotateAngle(LONG(angle));
  c.put_Mirror(mirror ? 1 : 0);
  c.put_DisplayDateMode(stamp ? 1 : 0);
  c.Play();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_s);
  bool written = false;
  if (raw) {
    std::vector<uint8_t> bytes(session::PictureBuffers::kLastJpegSize);
    long n = session::CopyLastPicture(c.pictures, bytes, int(wait_s * 1000));
    if (n <= 0) {
      std::fprintf(stderr, "%s: no picture within %ld s\n", kJob, wait_s);
      return cli::kFailed;
    }
    written = file->Write(std::span<const uint8_t>(bytes.data(), JpegLength(bytes, size_t(n))), &err);
  } else {
    LONG r = 0;
    c.Capture(cli::Wide(temp).get(), &r);
    if (!WaitMessage(windows.host(), kSnapshotWritten, deadline)) {
      std::fprintf(stderr, "%s: no picture within %ld s\n", kJob, wait_s);
      c.Stop();  // no capture lands after this
      return cli::kFailed;
    }
    // The control reports no write failure; an empty file is one.
    written = file->size() > 0;
    if (!written) err = "cannot write " + *out + ": the picture could not be written";
  }
  c.Stop();
  const uintmax_t size = file->size();
  if (!written || !file->Commit(&err)) {
    std::fprintf(stderr, "%s: %s\n", kJob, err.c_str());
    return cli::kFailed;
  }
  // With the picture on standard output the summary goes with the messages.
  std::FILE* summary = file->to_stdout() ? stderr : stdout;
  const std::string shown = file->to_stdout() ? "standard output" : *out;
  if (json)
    std::fprintf(summary, "{\"file\":%s,\"bytes\":%ju}\n", shell::JsonString(*out).c_str(), size);
  else
    std::fprintf(summary, "%s: %ju bytes\n", shown.c_str(), size);
  return cli::kOk;
}
