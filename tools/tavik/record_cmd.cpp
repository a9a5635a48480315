// tavik record: record the live video to an AVI file for a number of seconds.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "job_args.h"
#include "json_writer.h"

namespace {

constexpr char kJob[] = "tavik record";
constexpr char kUsage[] =
    "usage: tavik record --host HOST[:PORT] [--user U] [--password P] --out FILE.avi --seconds N\n"
    "                    [--kbps 50|100|200|400|800|1600] [--motion-only] [--json]\n"
    "Plays the live video and records it to FILE.avi for N seconds (an existing file\n"
    "is replaced). --kbps chooses the compressor's data rate (default: its own);\n"
    "--motion-only records a picture only on motion (and one a second otherwise).\n"
    "Prints the file, its size and the number of pictures in it. The password may\n"
    "also come from $TAVIK_PASSWORD.\n"
    "Exit status: 0 recorded, 1 when recording did not start or stopped early, 2 on\n"
    "a bad command line.\n";

constexpr uint32_t kRecorderNotice = 1024;  // WM_USER: lParam says what happened
constexpr int kStartWaitMs = 10000;         // for the first picture to open the file
constexpr int kCloseWaitMs = 3000;          // for the next picture to close it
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

struct AviCounts {
  long frames = 0;  // video chunks holding a picture
  bool ok = false;  // the file is a RIFF AVI file
};

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Walks the chunks in [pos, end) and counts the video chunks inside "movi"
// lists (and their "rec " groups). Reads chunk headers only.
void Walk(std::FILE* f, uint64_t pos, uint64_t end, bool in_movi, AviCounts* n, int depth) {
  while (pos + 8 <= end && depth < 8) {
    uint8_t h[12];
    if (std::fseek(f, long(pos), SEEK_SET) != 0 || std::fread(h, 1, 8, f) != 8) return;
    const uint64_t size = Le32(h + 4);
    const uint64_t next = pos + 8 + size + (size & 1);
    if (!std::memcmp(h, "LIST", 4) || !std::memcmp(h, "RIFF", 4)) {
      if (size < 4 || std::fread(h + 8, 1, 4, f) != 4) return;
      const bool movi = !std::memcmp(h + 8, "movi", 4) || (in_movi && !std::memcmp(h + 8, "rec ", 4));
      const bool riff = !std::memcmp(h, "RIFF", 4);  // the OpenDML extensions ("AVIX") hold more lists
      if (movi || riff) Walk(f, pos + 12, std::min(end, pos + 8 + size), movi, n, depth + 1);
    } else if (in_movi && h[2] == 'd' && (h[3] == 'c' || h[3] == 'b') && size > 0) {
      ++n->frames;
    }
    pos = next;
  }
}

AviCounts CountFrames(const std::string& path, uint64_t file_size) {
  AviCounts n;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return n;
  uint8_t h[12];
  if (std::fread(h, 1, 12, f) == 12 && !std::memcmp(h, "RIFF", 4) && !std::memcmp(h + 8, "AVI ", 4)) {
    n.ok = true;
    Walk(f, 0, file_size, false, &n, 0);
  }
  std::fclose(f);
  return n;
}

// Waits on the host window until `done` holds or the time is up, taking the
// recorder's notices as they come. Returns the first notice's lParam, or 0.
template <typename Done>
intptr_t Pump(win::HWND host, int ms, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (done()) return 0;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    // Short steps: `done` reads fields the stream thread changes without a message.
    auto m = win::GetMessage(host, int(std::min<long long>(left.count(), 100)));
    if (m && m->message == kRecorderNotice && NoticeText(m->lParam)) return m->lParam;
  }
}

}  // namespace

int RunRecordCommand(int argc, char** argv) {
  cli::CameraOptions cam;
  std::optional<std::string> out, seconds, kbps;
  bool motion_only = false, json = false;
  std::vector<cli::Option> opts{{"--out", &out},
                                {"--seconds", &seconds},
                                {"--kbps", &kbps},
                                {"--motion-only", nullptr, &motion_only},
                                {"--json", nullptr, &json}};
  cam.AddTo(&opts);
  if (int rc = cli::ParseArgs(argc, argv, opts, kJob, kUsage); rc != cli::kOk)
    return rc == cli::kHelpShown ? cli::kOk : rc;
  if (!cam.Check(kJob, kUsage)) return cli::kUsage;
  if (!out || out->empty()) return cli::UsageError(kJob, "--out FILE.avi is required", kUsage);
  if (out->size() > kMaxAviPath) return cli::UsageError(kJob, "the path of FILE is too long", kUsage);
  long secs = 0, rate = 0;
  if (!seconds || !cli::ParseLong(*seconds, 1, 86400, &secs))
    return cli::UsageError(kJob, "--seconds wants a number from 1 to 86400", kUsage);
  if (kbps && !(cli::ParseLong(*kbps, 50, 1600, &rate) &&
                (rate == 50 || rate == 100 || rate == 200 || rate == 400 || rate == 800 || rate == 1600)))
    return cli::UsageError(kJob, "--kbps wants 50, 100, 200, 400, 800 or 1600", kUsage);

  CGif89a3 c;
  if (!cli::OpenCamera(c, cam, kJob)) return cli::kFailed;
  cli::HostWindows windows(c);
  c.put_AVIFileName(cli::Wide(*out).get());
  c.put_KBytesPerSecond(LONG(rate));
  c.put_MotionDetectMode(motion_only ? 4 : 0);
  auto recording_open = [&] {
    VARIANT_BOOL v = 0;
    c.get_RecordingInit(&v);
    return v != 0;
  };
  c.Play();
  c.StartRecording();
  intptr_t notice = Pump(windows.host(), kStartWaitMs, recording_open);
  if (!recording_open()) {
    c.StopRecording();
    c.Stop();
    std::fprintf(stderr, "%s: recording did not start: %s\n", kJob,
                 notice ? NoticeText(notice) : "no picture arrived");
    return cli::kFailed;
  }
  std::fprintf(stderr, "%s: recording %ld s to %s\n", kJob, secs, out->c_str());
  notice = Pump(windows.host(), int(secs * 1000), [&] { return !recording_open(); });
  const bool ended_early = !recording_open();  // a notice, or the stream ended
  c.StopRecording();
  // The file is closed at the next picture; without one in time, at once.
  Pump(windows.host(), kCloseWaitMs, [&] { return !recording_open(); });
  if (recording_open()) c.StopRecordingImmediately();
  c.Stop();

  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(*out, ec);
  const AviCounts n = ec ? AviCounts{} : CountFrames(*out, size);
  if (ec || !n.ok) {
    std::fprintf(stderr, "%s: %s is not an AVI file\n", kJob, out->c_str());
    return cli::kFailed;
  }
  if (json)
    std::printf("{\"file\":%s,\"bytes\":%ju,\"frames\":%ld}\n", shell::JsonString(*out).c_str(), size,
                n.frames);
  else
    std::printf("%s: %ju bytes, %ld frames\n", out->c_str(), size, n.frames);
  if (ended_early) {
    std::fprintf(stderr, "%s: recording stopped early: %s\n", kJob,
                 notice ? NoticeText(notice) : "the picture stream ended");
    return cli::kFailed;
  }
  return cli::kOk;
}
