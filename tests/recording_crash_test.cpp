// Recordings that end badly still leave a file that decodes: a writer
// process killed mid-recording, and a write that fails (file size limit).
// Each runs the recorder in a child process with the real clock.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "recording_fixture.h"

namespace rectest {
namespace {

// A child that records 320x240 pictures at about 30 a second and reports
// on `report_fd` how many pictures it has handed to the recorder.
[[noreturn]] void RecordForever(const std::string& path, int report_fd) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  session::RecordingState rec;
  session::LiveVideo video;
  rec.AVIFileName.set(path);
  rec.MinDiskSpace = 0;
  rec.Recording = 1;
  for (int32_t i = 1; i < 3000; ++i) {
    Picture pic = Picture::Make(320, 240, 24, i);
    session::RecordingStep(rec, video, 0, pic.bmi, nullptr, pic.px.data(), true);
    if (rec.RecordingInit.load() != 1) _exit(3);
    if (write(report_fd, &i, sizeof i) != sizeof i) _exit(4);
    std::this_thread::sleep_for(std::chrono::milliseconds(33));
  }
  _exit(5);
}

TEST(RecordingCrash, KilledWriterLeavesADecodableFile) {
  TempDir tmp;
  const std::string path = tmp / "killed.avi";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    RecordForever(path, fds[1]);
  }
  close(fds[1]);
  int32_t handed = 0;
  while (handed < 45) {  // about a second and a half
    int32_t n;
    ASSERT_EQ(read(fds[0], &n, sizeof n), ssize_t(sizeof n)) << "the recorder child ended early";
    handed = n;
  }
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  close(fds[0]);

  avi::probe::Probe p = avi::probe::ProbeFile(path);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.codec_name, "msmpeg4v3");
  EXPECT_EQ(p.codec_tag_string, "MP43");
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.height, 240);
  // Every frame handed over before the kill is in the file (each is on disk
  // when the step returns); the one being written at the kill may be too.
  EXPECT_GE(p.nb_read_frames, handed);
  EXPECT_LE(p.nb_read_frames, handed + 1);
  ASSERT_FALSE(p.pts.empty());
  EXPECT_EQ(p.pts.front(), 1);
  for (size_t i = 1; i < p.pts.size(); ++i) EXPECT_LT(p.pts[i - 1], p.pts[i]);
  int rc = -1;
  EXPECT_EQ(avi::probe::DecodeErrors(path, &rc), "");
  EXPECT_EQ(rc, 0);
}

// A frame that cannot be written ends the recording (1) and the file keeps
// every whole frame before it.
TEST(RecordingCrash, WriteFailureStopsAndKeepsTheFrames) {
  TempDir tmp;
  const std::string path = tmp / "limit.avi";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{400000, 400000};
    setrlimit(RLIMIT_FSIZE, &lim);
    session::RecordingState rec;
    session::LiveVideo video;
    win::HWND host = win::CreateWindow();
    video.MainhWnd = host;
    video.CtrlIndex = 3;
    video.Status = 1;
    rec.AVIFileName.set(path);
    rec.MinDiskSpace = 0;
    rec.KBytesPerSecond = 1600;
    OneSlotPerPicture(rec.env);
    rec.Recording = 1;
    for (int i = 0; i < 200; ++i) {
      Picture pic = Picture::Make(320, 240, 24, i, /*noise=*/true);
      session::RecordingStep(rec, video, 0, pic.bmi, nullptr, pic.px.data(), true);
      if (rec.Recording.load() == 0) {
        auto m = win::GetMessage(host, 0);
        if (!m || m->message != 1024 || m->wParam != 3 || m->lParam != 1) _exit(200);
        if (win::GetMessage(host, 0)) _exit(201);
        if (rec.RecordingInit.load() != 0 || video.Status.load() != 1) _exit(202);
        _exit(i);  // frames written before the failing one
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    _exit(203);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int written = WEXITSTATUS(status);
  ASSERT_GT(written, 0);
  ASSERT_LT(written, 200) << "child check failed: " << written;
  avi::probe::Probe p = avi::probe::ProbeFile(path);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.nb_read_frames, written);
  int rc = -1;
  EXPECT_EQ(avi::probe::DecodeErrors(path, &rc), "");
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace rectest
