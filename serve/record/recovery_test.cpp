// A writer killed in the middle of a segment leaves a file that recovery
// turns into a whole one holding all but at most the last second, for each
// format; a file with nothing in it is removed.
#include "serve/record/recovery.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "serve/record/picture_arena.h"
#include "serve/record/segment_name.h"
#include "serve/record/segment_writer.h"
#include "serve/record/test_pictures.h"

namespace record {
namespace {

using namespace std::chrono_literals;
using testing::CheckFile;
using testing::Pictures;
using testing::TempDir;

constexpr int kPerSecond = 25;  // pictures a second

// Writes pictures to `path` as a camera sends them, until killed, telling
// `report_fd` how many the file has taken. A loaded machine that falls behind
// hands several at once; the time line leaves out those whose slots are
// taken, as it does for a fast camera, and they are not counted.
[[noreturn]] void WriteUntilKilled(SegmentFormat format, const std::string& path, int report_fd) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  Pictures pics;
  PictureArena arena;  // copied as the web host's recorders copy them
  auto w = MakeSegmentWriter(format, path, {});
  const auto start = std::chrono::steady_clock::now();
  int32_t taken = 0;
  for (int i = 0; i < 100000; ++i) {
    std::this_thread::sleep_until(start + i * 1000ms / kPerSecond);
    const PicturePtr p = pics.At(i);
    WriteStatus s = w->Write(arena.Copy(p->jpeg, p->arrived, p->wall, p->sequence),
                             std::chrono::steady_clock::now() - start);
    if (s.error == WriteError::kTooSoon) continue;
    if (!s.ok()) {
      fprintf(stderr, "the writer failed: %s\n", s.text.c_str());
      _exit(3);
    }
    ++taken;
    if (write(report_fd, &taken, sizeof taken) != sizeof taken) _exit(4);
  }
  _exit(5);
}

class KilledWriter : public ::testing::TestWithParam<SegmentFormat> {};

TEST_P(KilledWriter, RecoveredFileHoldsAllButTheLastSecond) {
  TempDir tmp;
  const std::string ext(SegmentExtension(GetParam()));
  const std::string part = tmp / ("10-00-00." + ext + std::string(kPartSuffix));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    WriteUntilKilled(GetParam(), part, fds[1]);
  }
  close(fds[1]);
  int32_t taken = 0;
  while (taken < 2 * kPerSecond + 7) {  // a little over two seconds
    int32_t n;
    if (read(fds[0], &n, sizeof n) != ssize_t(sizeof n)) {
      int status = 0;
      waitpid(child, &status, 0);
      FAIL() << "the writer ended early: "
             << (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                   : "signal " + std::to_string(WTERMSIG(status)));
    }
    taken = n;
  }
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(fds[0]);
  struct stat before {};
  ASSERT_EQ(stat(part.c_str(), &before), 0);

  Recovered r = RecoverSegment(part);
  ASSERT_TRUE(r.status.ok()) << r.status.text;
  EXPECT_EQ(r.path, tmp / ("10-00-00." + ext));
  EXPECT_FALSE(testing::fs::exists(part));
  auto c = CheckFile(r.path);
  EXPECT_TRUE(c.decodes) << c.errors;
  EXPECT_GE(c.packets, taken - kPerSecond);
  EXPECT_NEAR(r.seconds, testing::ProbedSeconds(r.path), 1.0 / 30);
  struct stat after {};
  ASSERT_EQ(stat(r.path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "the time of the last write is kept";
}

INSTANTIATE_TEST_SUITE_P(Formats, KilledWriter,
                         ::testing::Values(SegmentFormat::kAviMjpeg, SegmentFormat::kMp4H264,
                                           SegmentFormat::kAviMp43),
                         [](const auto& info) { return testing::FormatTestName(info.param); });

// A file cut anywhere (here two thirds in, inside a chunk or a fragment)
// keeps the pictures before the cut.
TEST_P(KilledWriter, FileCutInsideAPictureIsRecovered) {
  TempDir tmp;
  const std::string ext(SegmentExtension(GetParam()));
  const std::string whole = tmp / ("whole." + ext),
                    part = tmp / ("11-00-00." + ext + std::string(kPartSuffix));
  Pictures pics;
  auto w = MakeSegmentWriter(GetParam(), whole, {});
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(w->Write(pics.At(i), i * 1000ms / kPerSecond).ok());
  ASSERT_TRUE(w->Close().ok());
  testing::fs::copy_file(whole, part);
  testing::fs::resize_file(part, testing::fs::file_size(whole) * 2 / 3);
  Recovered r = RecoverSegment(part);
  ASSERT_TRUE(r.status.ok()) << r.status.text;
  auto c = CheckFile(r.path);
  EXPECT_TRUE(c.decodes) << c.errors;
  EXPECT_GE(c.packets, 60 * 2 / 3 - kPerSecond - 2);
  EXPECT_NEAR(r.seconds, testing::ProbedSeconds(r.path), 1.0 / 30);
  EXPECT_LT(c.packets, 60);
}

TEST(Recovery, EmptyOrForeignFilesAreNotKept) {
  TempDir tmp;
  for (const char* name : {"01-00-00.mp4.part", "02-00-00.avi.part"}) {
    const std::string part = tmp / name;
    std::ofstream(part) << "";
    Recovered r = RecoverSegment(part);
    EXPECT_TRUE(r.path.empty()) << name;
  }
  // A whole file of that name already there is not overwritten.
  Pictures pics;
  const std::string part = tmp / "03-00-00.avi.part";
  auto w = MakeSegmentWriter(SegmentFormat::kAviMjpeg, part, {});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w->Write(pics.At(i), i * 100ms).ok());
  w.reset();
  std::ofstream(tmp / "03-00-00.avi") << "older";
  Recovered r = RecoverSegment(part);
  ASSERT_TRUE(r.status.ok()) << r.status.text;
  EXPECT_EQ(r.path, tmp / "03-00-00-1.avi");
  EXPECT_EQ(r.pictures, 3u);
}

}  // namespace
}  // namespace record
