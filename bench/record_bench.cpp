// The recording service's costs, on camera-like 640 x 480 pictures (a lit
// gradient, two moving objects, sensor noise; JPEG quality 80):
//
//   record_bench mjpeg [cameras] [seconds] [rounds]
//     "avi-mjpeg": CPU per picture of the recording path (the picture, just
//     received, copied off the stream thread into the recorder's pages as
//     the web host does, queued, written to the segment file in the
//     recorder's turns) against the pipeline's decode of the same picture.
//   record_bench h264 [pictures] [rounds] [preset] [crf]
//     "mp4-h264": CPU per picture of the writer (JPEG to planes, libx264,
//     fragmented MP4) against, in the same run,
//       ffmpeg -threads 1 -f mjpeg -i FRAMES -c:v libx264 -preset P -tune zerolatency
//              -crf C -g 600 -force_key_frames expr:gte(t,n_forced) -threads 1
//              -movflags frag_keyframe+empty_moov+default_base_moof -f mp4 OUT
//     with the command line's start-up taken out (it also runs on the first
//     30 pictures; only the difference counts).
//   record_bench cameras [cameras] [seconds] [format]
//     that many cameras (one simulated camera process serving them all, 25
//     pictures a second) recorded continuously in 10 s segments by one
//     process: every picture received is counted and then looked for in the
//     files (ffprobe); the process's CPU.
//
// CPU time is user + system time. Rounds alternate and the best of each
// counts, so that load from elsewhere on the machine does not decide a ratio.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/jpeg.h"
#include "serve/record/camera_recorder.h"
#include "serve/record/picture_arena.h"
#include "serve/record/segment_writer.h"
#include "tavik/camera.h"
#include "test_scene.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr int kW = 640, kH = 480;

double ThreadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}
double Cpu(int who) {
  rusage ru{};
  getrusage(who, &ru);
  return ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
}

std::vector<std::string> MakeJpegs(int n) {
  std::vector<std::string> out;
  image::Dib dib;
  dib.Allocate(kW, kH, 24);
  uint32_t noise = 12345;
  for (int i = 0; i < n; ++i) {
    bench::PaintScene(i, kW, kH, noise, [&](int y) { return dib.top_row(y); });
    std::vector<uint8_t> jpeg;
    image::EncodeJpeg(dib, 80, &jpeg);
    out.emplace_back(jpeg.begin(), jpeg.end());
  }
  return out;
}

record::PicturePtr Picture(const std::string& jpeg, int i, int fps) {
  const auto t = std::chrono::steady_clock::time_point{} + std::chrono::hours(1) + i * 1000ms / fps;
  return record::MakePicture({reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size()}, t,
                             std::chrono::system_clock::now(), uint64_t(i));
}

fs::path TempDir() {
  char tmpl[] = "/tmp/tavik_record_bench_XXXXXX";
  return mkdtemp(tmpl);
}

// The pipeline's decode of each picture (into the bottom-up rows it draws from).
double DecodeSeconds(const std::vector<std::string>& jpegs) {
  image::Dib dib;
  dib.Allocate(kW, kH, 24);
  double t0 = ThreadCpu();
  for (const auto& j : jpegs) image::DecodeJpeg(reinterpret_cast<const uint8_t*>(j.data()), j.size(), dib);
  return ThreadCpu() - t0;
}

// `cameras` recorders on one pool, fed as cameras feed them: each picture
// copied off the stream thread on arrival and pushed, 25 a second per camera,
// for `seconds`. What counts: the copies and pushes (the feeding thread's CPU
// over each, less that of the same clock reads in the same loop with no
// recording: right after a sleep they cost far more than in a tight loop)
// and the recorders' turns (their own CPU clocks); beside it, the process's
// CPU less that of the loop with no recording.
int Mjpeg(int cameras, int seconds, int rounds, int pool_threads) {
  auto jpegs = MakeJpegs(50);
  size_t largest = 0;
  for (const auto& j : jpegs) largest = std::max(largest, j.size());
  const fs::path dir = TempDir();
  const int n = seconds * 25;
  record::RecorderSettings s;
  s.format = record::SegmentFormat::kAviMjpeg;
  s.policy = {record::RecordMode::kContinuous, 3600s, 0s, 0s};
  auto loop = [&](bool record, const fs::path& store, double* feeding, double* turns) {
    record::RecorderPool pool(pool_threads);
    std::vector<std::unique_ptr<record::CameraRecorder>> recs;
    auto arenas =
        std::vector<record::PictureArena>(size_t(cameras));  // as the web host copies for its recorders
    for (int c = 0; record && c < cameras; ++c) {
      s.camera = "cam" + std::to_string(c);
      s.storage = store.string();
      recs.push_back(std::make_unique<record::CameraRecorder>(s, nullptr, &pool));
    }
    std::vector<uint8_t> received(largest);
    const double cpu0 = Cpu(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    double feed = 0;
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < cameras; ++c) {
        std::this_thread::sleep_until(start + (i * cameras + c) * 40000us / cameras);
        const std::string& j = jpegs[size_t(i + c) % jpegs.size()];
        // The stream thread has just received the picture: the receive wrote
        // its bytes, so they lie in that core's cache when the taps see them.
        // Not counted: a camera that is only watched costs it just the same.
        std::memcpy(received.data(), j.data(), j.size());
        // The loop with no recording reads the clocks just the same.
        const double t0 = ThreadCpu();
        if (record)
          recs[size_t(c)]->Push(arenas[size_t(c)].Copy({received.data(), j.size()},
                                                       std::chrono::steady_clock::now(),
                                                       std::chrono::system_clock::now(), uint64_t(i)));
        feed += ThreadCpu() - t0;
      }
    }
    double turn = 0;
    for (auto& r : recs) {
      r->Stop();
      turn += r->cpu_seconds();
      // A feed that fell behind (a loaded machine) may bring pictures faster than the time line takes.
      const record::RecorderCounters k = r->counters();
      if (k.written + k.skipped != uint64_t(n)) {
        std::fprintf(stderr, "pictures were lost: %ju written, %ju skipped, %ju dropped of %d\n",
                     uintmax_t(k.written), uintmax_t(k.skipped), uintmax_t(k.dropped), n);
        fs::remove_all(dir);
        std::exit(1);
      }
    }
    *feeding = feed;
    if (turns) *turns = turn;
    return Cpu(RUSAGE_SELF) - cpu0;
  };
  double unused = 0;
  loop(true, dir / "warm", &unused, nullptr);  // opens what is opened once
  const double pictures = double(n) * cameras;
  double decode = 1e9, best = 1e9, best_diff = 1e9;
  for (int round = 0; round < rounds; ++round) {
    decode = std::min(decode, DecodeSeconds(jpegs) / double(jpegs.size()));
    double idle_feeding = 0, feeding = 0, turns = 0;
    const double idle = loop(false, {}, &idle_feeding, nullptr);
    const double busy = loop(true, dir / std::to_string(round), &feeding, &turns);
    const double copies = feeding - idle_feeding;
    const double ours = (copies + turns) / pictures;
    std::printf("  round %d: copy and push %.1f us, turns %.1f us, process less idle %.1f us per picture\n",
                round, copies / pictures * 1e6, turns / pictures * 1e6, (busy - idle) / pictures * 1e6);
    best = std::min(best, ours);
    best_diff = std::min(best_diff, (busy - idle) / pictures);
  }
  fs::remove_all(dir);
  std::printf("%d cameras at 25 pictures a second, %d s\n", cameras, seconds);
  std::printf("pipeline decode (image::DecodeJpeg):        %6.1f us CPU per picture\n", decode * 1e6);
  std::printf(
      "avi-mjpeg recording (copy, push, turns):    %6.1f us CPU per picture (process less idle: %.1f)\n",
      best * 1e6, best_diff * 1e6);
  std::printf("ratio recording / decode: %.2f %% (target at most 2 %%)\n", 100 * best / decode);
  return 0;
}

double RunFfmpeg(const std::string& args) {
  double before = Cpu(RUSAGE_CHILDREN);
  std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args;
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "ffmpeg failed: %s\n", cmd.c_str());
    std::exit(1);
  }
  return Cpu(RUSAGE_CHILDREN) - before;
}

int H264(int n, int rounds, const std::string& preset, int crf) {
  const int warm = 30;
  auto jpegs = MakeJpegs(n);
  const fs::path dir = TempDir();
  {
    std::ofstream f(dir / "frames.mjpeg", std::ios::binary);
    for (const auto& j : jpegs) f << j;
  }
  auto cli = [&](int frames, const std::string& out) {
    return "-threads 1 -f mjpeg -framerate 25 -i " + (dir / "frames.mjpeg").string() + " -frames:v " +
           std::to_string(frames) + " -c:v libx264 -preset " + preset + " -tune zerolatency -crf " +
           std::to_string(crf) +
           " -g 600 -force_key_frames 'expr:gte(t,n_forced)' -threads 1"
           " -movflags frag_keyframe+empty_moov+default_base_moof -f mp4 " +
           (dir / out).string();
  };
  record::WriterOptions o;
  o.h264_preset = preset;
  o.h264_crf = crf;
  double ours = 1e9, theirs = 1e9;
  for (int round = 0; round < rounds; ++round) {
    auto w = record::MakeSegmentWriter(record::SegmentFormat::kMp4H264, (dir / "ours.mp4").string(), o);
    double t0 = ThreadCpu();
    for (int i = 0; i < n; ++i) {
      if (!w->Write(Picture(jpegs[size_t(i)], i, 25), i * 40ms).ok()) {
        std::fprintf(stderr, "write failed\n");
        return 1;
      }
    }
    w->Close();
    ours = std::min(ours, ThreadCpu() - t0);
    theirs = std::min(theirs, RunFfmpeg(cli(n, "cli.mp4")) - RunFfmpeg(cli(warm, "cli_warm.mp4")));
  }
  const double o_ms = ours * 1000 / n, t_ms = theirs * 1000 / (n - warm);
  std::printf("mp4-h264 writer (%s, crf %d):  %.3f ms CPU per picture, file %ju bytes\n", preset.c_str(), crf,
              o_ms, uintmax_t(fs::file_size(dir / "ours.mp4")));
  std::printf("ffmpeg -threads 1 -c:v libx264:    %.3f ms CPU per picture, file %ju bytes\n", t_ms,
              uintmax_t(fs::file_size(dir / "cli.mp4")));
  std::printf("ratio writer / ffmpeg: %.2f (target at most 1.10)\n", o_ms / t_ms);
  fs::remove_all(dir);
  return 0;
}

long PacketsIn(const fs::path& file) {
  std::string cmd =
      "ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets "
      "-of csv=p=0 '" +
      file.string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  char buf[64] = {};
  if (!p || !fgets(buf, sizeof buf, p)) buf[0] = 0;
  if (p) pclose(p);
  return std::atol(buf);
}

int Cameras(int count, int seconds, const std::string& format_name) {
  auto format = record::ParseSegmentFormat(format_name);
  if (!format) return 2;
  const fs::path dir = TempDir();
  auto jpegs = MakeJpegs(50);
  std::string args;
  for (size_t i = 0; i < jpegs.size(); ++i) {
    const fs::path f = dir / ("f" + std::to_string(i) + ".jpg");
    std::ofstream(f, std::ios::binary) << jpegs[i];
    args += " --jpeg " + f.string();
  }
  // The simulated camera in a process of its own, so its CPU is not ours.
  const std::string port_file = (dir / "camsim.out").string();
  pid_t sim = fork();
  if (sim == 0) {
    std::string cmd = "exec " TAVIK_CAMSIM_BIN " --fps 25" + args + " > " + port_file;
    execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
    _exit(127);
  }
  std::string host;
  for (int i = 0; i < 100 && host.empty(); ++i) {
    std::this_thread::sleep_for(50ms);
    std::ifstream in(port_file);
    std::string word, kind;
    if (in >> word >> kind >> host && kind != "http") host.clear();
  }
  if (host.empty()) {
    std::fprintf(stderr, "the simulated camera did not start\n");
    return 1;
  }
  struct Cam {
    std::unique_ptr<tavik::Camera> camera;
    std::unique_ptr<record::CameraRecorder> recorder;
    record::PictureArena arena;
    std::atomic<uint64_t> received{0};
  };
  std::vector<std::unique_ptr<Cam>> cams;
  record::RecorderPool pool;
  for (int i = 0; i < count; ++i) {
    auto c = std::make_unique<Cam>();
    c->camera = std::make_unique<tavik::Camera>();
    tavik::Target t;
    t.host = host;
    t.password = "admin";
    if (auto s = c->camera->Open(t); !s.ok()) {
      std::fprintf(stderr, "camera %d: %s\n", i, s.message().c_str());
      return 1;
    }
    record::RecorderSettings rs;
    rs.camera = "cam" + std::to_string(i);
    rs.storage = (dir / "store").string();
    rs.format = *format;
    rs.policy = {record::RecordMode::kContinuous, 10s, 0s, 0s};
    c->recorder = std::make_unique<record::CameraRecorder>(rs, nullptr, &pool);
    Cam* raw = c.get();
    c->camera->OnPicture([raw](const tavik::Picture& p) {
      raw->received++;
      raw->recorder->Push(raw->arena.Copy(p.jpeg, p.arrived, std::chrono::system_clock::now(), p.sequence));
    });
    cams.push_back(std::move(c));
  }
  const double cpu0 = Cpu(RUSAGE_SELF);
  const auto t0 = std::chrono::steady_clock::now();
  for (auto& c : cams) c->camera->Play();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  for (auto& c : cams) c->camera->Stop();
  double turns = 0;
  for (auto& c : cams) {
    c->recorder->Stop();
    turns += c->recorder->cpu_seconds();
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = Cpu(RUSAGE_SELF) - cpu0;
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  std::fflush(stdout);

  uint64_t received = 0, in_files = 0, skipped = 0, files = 0, lost_cams = 0;
  for (size_t i = 0; i < cams.size(); ++i) {
    const Cam& c = *cams[i];
    uint64_t mine = 0;
    const fs::path cam_dir = dir / "store" / ("cam" + std::to_string(i));
    if (fs::exists(cam_dir))
      for (auto& e : fs::recursive_directory_iterator(cam_dir)) {
        if (!e.is_regular_file()) continue;
        mine += uint64_t(PacketsIn(e.path()));
        ++files;
      }
    // Pictures that came faster than the time line takes them are left out on purpose.
    const uint64_t left_out = c.recorder->counters().skipped;
    received += c.received;
    in_files += mine;
    skipped += left_out;
    if (mine + left_out != c.received) ++lost_cams;
  }
  std::printf(
      "%d cameras, %s, 10 s segments, %.1f s: %ju pictures received, %ju in %ju files, %ju left out "
      "for coming too soon, %ju cameras with a difference\n",
      count, format_name.c_str(), wall, uintmax_t(received), uintmax_t(in_files), uintmax_t(files),
      uintmax_t(skipped), uintmax_t(lost_cams));
  std::printf(
      "CPU: %.2f s in %.1f s = %.1f %% of one core in all, %.2f %% per camera (the recording: %.2f %%)\n",
      cpu, wall, 100 * cpu / wall, 100 * cpu / wall / count, 100 * turns / wall / count);
  fs::remove_all(dir);
  return lost_cams == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  auto arg = [&](int i, int def) { return argc > i ? std::atoi(argv[i]) : def; };
  if (mode == "mjpeg") return Mjpeg(arg(2, 16), arg(3, 10), arg(4, 3), arg(5, 0));
  if (mode == "h264") return H264(arg(2, 500), arg(3, 3), argc > 4 ? argv[4] : "veryfast", arg(5, 23));
  if (mode == "cameras") return Cameras(arg(2, 16), arg(3, 35), argc > 4 ? argv[4] : "mp4-h264");
  std::fprintf(stderr, "usage: record_bench mjpeg|h264|cameras [...] (see the source's head)\n");
  return 2;
}
