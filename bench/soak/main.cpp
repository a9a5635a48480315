// soak: faulty simulated cameras (every fault the simulator commits, on both
// transports) and one session per fault that plays, records, takes
// snapshots, switches outputs and changes targets, for a given time. Samples
// this process's memory, descriptors and threads, checks every AVI file with
// ffprobe and ffmpeg, and prints what each fault cost in pictures.
//
//   soak [--minutes M | --seconds S] [--sample S] [--out DIR] [--keep] [--only TEXT]
//   (--only: the faults whose name contains TEXT)
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camera_farm.h"
#include "fault_table.h"
#include "process_sample.h"
#include "report.h"
#include "session_driver.h"

namespace {

struct Options {
  double seconds = 60;
  double sample = 10;
  std::string out;
  bool keep = false;
  std::string only;
};

[[noreturn]] void Usage(const char* why) {
  std::fprintf(
      stderr,
      "soak: %s\nusage: soak [--minutes M | --seconds S] [--sample S] [--out DIR] [--keep] [--only TEXT]\n",
      why);
  std::exit(2);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&] {
      if (i + 1 >= argc) Usage(("no value after " + a).c_str());
      char* end;
      double v = std::strtod(argv[++i], &end);
      if (*end || v <= 0) Usage(("bad value for " + a).c_str());
      return v;
    };
    if (a == "--minutes")
      o.seconds = number() * 60;
    else if (a == "--seconds")
      o.seconds = number();
    else if (a == "--sample")
      o.sample = number();
    else if (a == "--out" && i + 1 < argc)
      o.out = argv[++i];
    else if (a == "--keep")
      o.keep = true;
    else if (a == "--only" && i + 1 < argc)
      o.only = argv[++i];
    else
      Usage(("unknown option " + a).c_str());
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  // The cameras' process first: no thread may run yet when it forks.
  std::vector<bench::CameraKind> faults;
  for (const bench::CameraKind& f : soak::AllFaults())
    if (f.name.find(o.only) != std::string::npos) faults.push_back(f);
  if (faults.empty()) Usage("no fault matches --only");
  auto farm = bench::CameraFarm::Start(faults);
  if (!farm) return std::fprintf(stderr, "soak: the simulated cameras did not start\n"), 1;

  std::filesystem::path dir = o.out;
  if (dir.empty()) {
    char tmpl[] = "/tmp/tavik_soak_XXXXXX";
    if (!mkdtemp(tmpl)) return std::perror("soak: mkdtemp"), 1;
    dir = tmpl;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const Clock::time_point until =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  std::fprintf(stderr, "soak: %zu cameras for %.0f s, files in %s\n", farm->cameras().size(), o.seconds,
               dir.c_str());

  std::vector<std::unique_ptr<soak::SessionDriver>> sessions;
  for (size_t i = 0; i < farm->cameras().size(); ++i) {
    std::filesystem::create_directories(dir / std::to_string(i));
    sessions.push_back(
        std::make_unique<soak::SessionDriver>(farm->cameras()[i], dir / std::to_string(i), until));
    sessions.back()->Start();
  }
  std::vector<bench::ProcessSample> samples;
  for (double next = 0;; next += o.sample) {
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(next)));
    if (Clock::now() > until) break;
    bench::ProcessSample s =
        bench::SampleThisProcess(std::chrono::duration<double>(Clock::now() - start).count());
    s.cameras_rss_kb = farm->Stats().rss_kb;
    samples.push_back(s);
    std::fprintf(stderr, "soak: %5.0f s  rss %6.1f MB  heap %6.1f MB  fds %3d  threads %3d\n", s.seconds,
                 s.rss_kb / 1024.0, s.heap_bytes / 1048576.0, s.fds, s.threads);
  }
  std::vector<soak::SessionResult> results;
  for (auto& s : sessions) {
    s->Join();
    results.push_back(s->result());
  }
  sessions.clear();
  const bench::FarmStats sent = farm->Stats();
  const std::vector<bench::FarmCamera> cameras = farm->cameras();
  farm.reset();
  // After every session is gone: what is left is what the process keeps.
  const bench::ProcessSample after =
      bench::SampleThisProcess(std::chrono::duration<double>(Clock::now() - start).count());

  const bool ok = soak::PrintReport(samples, after, cameras, sent, results);
  if (!o.keep && o.out.empty()) std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
