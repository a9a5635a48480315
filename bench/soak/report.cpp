/*
 * Prints the results of a run and decides whether it passed. PrintReport shows the process
 * samples, then joins camera, sent count and session result by index, so the three lists must
 * share their order. CheckFiles reads each row's recordings from disk, so they must be finished
 * and not yet removed. Only unplayable files make the result false; lost pictures, failed
 * operations and memory growth are just printed.
 */
#include "report.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/avi/probe_testing.h"

namespace soak {
namespace {

constexpr double kSettleSeconds = 60;  // what the first minute allocates is not growth

void PrintSamples(const std::vector<bench::ProcessSample>& samples, const bench::ProcessSample& after) {
  std::printf("\n%8s %9s %9s %5s %8s %12s\n", "time s", "rss MB", "heap MB", "fds", "threads", "cameras MB");
  for (const bench::ProcessSample& s : samples)
    std::printf("%8.0f %9.2f %9.2f %5d %8d %12.1f\n", s.seconds, s.rss_kb / 1024.0, s.heap_bytes / 1048576.0,
                s.fds, s.threads, s.cameras_rss_kb / 1024.0);
  std::printf("%8s %9.2f %9.2f %5d %8d   (every session closed)\n", "after", after.rss_kb / 1024.0,
              after.heap_bytes / 1048576.0, after.fds, after.threads);
  // Samples come in time order, so this is the first one taken at 60 s or later; growth is
  // measured from it.
  auto settled =
      std::find_if(samples.begin(), samples.end(), [](const auto& s) { return s.seconds >= kSettleSeconds; });
  // Short runs have no such sample. Leaving here also keeps samples.back() below from running on
  // an empty list.
  if (settled == samples.end()) return;
  long rss_max = 0;
  size_t heap_max = 0;
  int fds_min = 1 << 30, fds_max = 0, thr_min = 1 << 30, thr_max = 0;
  for (auto it = settled; it != samples.end(); ++it) {
    rss_max = std::max(rss_max, it->rss_kb);
    heap_max = std::max(heap_max, it->heap_bytes);
    fds_min = std::min(fds_min, it->fds), fds_max = std::max(fds_max, it->fds);
    thr_min = std::min(thr_min, it->threads), thr_max = std::max(thr_max, it->threads);
  }
  const bench::ProcessSample& last = samples.back();
  std::printf("\nafter the first minute (%.0f s to %.0f s):\n", settled->seconds, last.seconds);
  std::printf("  rss   %.2f MB -> %.2f MB (max %.2f): growth %+.2f MB\n", settled->rss_kb / 1024.0,
              last.rss_kb / 1024.0, rss_max / 1024.0, (last.rss_kb - settled->rss_kb) / 1024.0);
  // heap_bytes is unsigned, so each side becomes a double before the subtraction; a heap that
  // shrank then shows as negative growth instead of a huge number.
  std::printf("  heap  %.2f MB -> %.2f MB (max %.2f): growth %+.2f MB\n", settled->heap_bytes / 1048576.0,
              last.heap_bytes / 1048576.0, heap_max / 1048576.0,
              (double(last.heap_bytes) - double(settled->heap_bytes)) / 1048576.0);
  std::printf("  fds %d..%d, threads %d..%d\n", fds_min, fds_max, thr_min, thr_max);
}

struct FileCheck {
  int files = 0, playable = 0;
  long frames = 0;  // decoded by ffprobe
  int frame_count_differs = 0;
};

FileCheck CheckFiles(const SessionResult& r) {
  FileCheck c;
  for (const RecordedFile& f : r.files) {
    // A recording that left no file counts neither as a file nor as unplayable.
    if (!std::filesystem::exists(f.path)) continue;
    ++c.files;
    const avi::probe::Probe p = avi::probe::ProbeFile(f.path.string());
    int rc = -1;
    const std::string errors = avi::probe::DecodeErrors(f.path.string(), &rc);
    // A file that can be probed but holds no frames fails, and so does one whose decoding prints
    // errors yet exits with zero.
    if (p.ok && p.nb_read_frames > 0 && rc == 0 && errors.empty()) {
      ++c.playable;
      c.frames += p.nb_read_frames;
    } else {
      std::fprintf(stderr, "soak: %s is not playable: %s\n", f.path.c_str(), errors.c_str());
    }
    // Zero frames_written means there is no count to compare with. A difference is flagged in the
    // row but leaves the file playable.
    if (p.ok && f.frames_written && long(f.frames_written) != p.nb_read_frames) {
      ++c.frame_count_differs;
      std::fprintf(stderr, "soak: %s: %llu frames written, %ld decoded\n", f.path.c_str(),
                   (unsigned long long)f.frames_written, p.nb_read_frames);
    }
  }
  return c;
}

}  // namespace

bool PrintReport(const std::vector<bench::ProcessSample>& samples, const bench::ProcessSample& after,
                 const std::vector<bench::FarmCamera>& cameras, const bench::FarmStats& sent,
                 const std::vector<SessionResult>& results) {
  PrintSamples(samples, after);
  std::printf("\n%-24s %8s %8s %8s %7s %6s %6s %8s %9s %8s %8s %6s\n", "fault", "sent", "received", "shown",
              "lost %", "recon", "files", "playable", "frames", "snapshot", "io", "opens");
  bool all_playable = true;
  for (size_t i = 0; i < cameras.size() && i < results.size(); ++i) {
    const SessionResult& r = results[i];
    const FileCheck f = CheckFiles(r);
    // CheckFiles has already run, so later rows are still checked after a failure. A row without
    // files passes, as 0 equals 0.
    all_playable = all_playable && f.playable == f.files;
    const uint64_t s = sent.pictures_sent[i];
    // Both counts are unsigned, hence the test before subtracting: 1000 sent and 950 shown give
    // 5.0, 1000 sent and 1010 shown give 0, and nothing sent gives 0 without a division.
    const double lost = s ? 100.0 * double(s > r.shown ? s - r.shown : 0) / double(s) : 0;
    std::printf("%-24s %8llu %8llu %8llu %7.1f %6llu %6d %8d %9ld %4d/%-3d %4d/%-3d %3d/%-2d%s\n",
                cameras[i].kind.name.c_str(), (unsigned long long)s, (unsigned long long)r.received,
                (unsigned long long)r.shown, lost, (unsigned long long)r.reconnects, f.files, f.playable,
                f.frames, r.snapshots - r.snapshots_failed, r.snapshots, r.io_calls - r.io_failed, r.io_calls,
                r.opens - r.opens_failed, r.opens, f.frame_count_differs ? "  (frame counts differ)" : "");
  }
  std::printf(
      "\nsent: pictures the cameras sent; shown: decoded and shown by the session; lost: sent but not "
      "shown;\n"
      "frames: decoded by ffprobe in the files; snapshot, io, opens: succeeded/tried.\n");
  return all_playable;
}

}  // namespace soak
