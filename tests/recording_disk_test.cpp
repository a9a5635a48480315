// The free-space rule on a real, small file system: a 2 MiB tmpfs mounted in
// a private mount namespace of a child process (needs root; skipped
// otherwise). The recorder uses its real free-space source there.
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "recording_fixture.h"

namespace rectest {
namespace {

constexpr int kSkip = 77;

// Runs `body` in a child with a fresh 2 MiB tmpfs at `dir`; returns the
// child's exit code (kSkip when the namespace or the mount is not possible).
template <typename Body>
int InSmallFileSystem(const std::string& dir, Body body) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) _exit(kSkip);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kSkip);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=2m") != 0) _exit(kSkip);
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct Recorder {
  session::RecordingState rec;
  session::LiveVideo video;
  win::HWND host = win::CreateWindow();
  Recorder(const std::string& path, int32_t min_disk) {
    video.MainhWnd = host;
    video.Status = 1;
    rec.AVIFileName.set(path);
    rec.MinDiskSpace = min_disk;
    rec.KBytesPerSecond = 1600;
    OneSlotPerPicture(rec.env);
  }
  // lParams posted so far.
  std::vector<intptr_t> Notices() {
    std::vector<intptr_t> out;
    while (auto m = win::GetMessage(host, 0)) out.push_back(m->lParam);
    return out;
  }
};

TEST(RecordingDisk, FullFileSystemStopsTheRecording) {
  TempDir tmp;
  const std::string dir = tmp.dir.string();
  // Too little space to start: 3 MiB asked of a 2 MiB file system.
  int rc = InSmallFileSystem(dir, [&] {
    Recorder r(dir + "/start.avi", 3);
    r.rec.Recording = 1;
    Picture pic = Picture::Make(320, 240);
    session::RecordingStep(r.rec, r.video, 0, pic.bmi, nullptr, pic.px.data(), true);
    if (r.Notices() != std::vector<intptr_t>{8}) return 10;
    if (r.rec.Recording.load() != 0 || r.rec.RecordingInit.load() != 0) return 11;
    if (fs::exists(dir + "/start.avi")) return 12;
    return 0;
  });
  if (rc == kSkip) GTEST_SKIP() << "needs root and a private mount namespace to mount a small tmpfs";
  EXPECT_EQ(rc, 0);

  // Space runs out while recording: 1 MiB must stay free.
  rc = InSmallFileSystem(dir, [&] {
    const std::string path = dir + "/full.avi";
    Recorder r(path, 1);
    r.rec.Recording = 1;
    int frames = 0;
    for (int i = 0; i < 200 && r.rec.Recording.load() == 1; ++i) {
      Picture pic = Picture::Make(320, 240, 24, i, /*noise=*/true);
      session::RecordingStep(r.rec, r.video, 0, pic.bmi, nullptr, pic.px.data(), true);
      if (r.rec.Recording.load() == 1) ++frames;
      usleep(2000);
    }
    std::vector<intptr_t> n = r.Notices();
    if (n != std::vector<intptr_t>{7}) {
      fprintf(stderr, "notices:");
      for (intptr_t l : n) fprintf(stderr, " %ld", long(l));
      fprintf(stderr, "\n");
      return 20;
    }
    if (r.rec.RecordingInit.load() != 0 || r.video.Status.load() != 1) return 21;
    if (frames < 3) return 22;
    avi::probe::Probe p = avi::probe::ProbeFile(path);
    if (!p.ok || p.nb_read_frames != frames) return 23;
    if (p.nb_frames <= 0) return 24;  // finished: index written
    int status = -1;
    if (!avi::probe::DecodeErrors(path, &status).empty() || status != 0) return 25;
    return 0;
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace rectest
