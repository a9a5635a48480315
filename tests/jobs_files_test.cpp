// What the tavik jobs do with the files they write, run as the program a
// person runs: record stopped by SIGINT or SIGTERM leaves an AVI that ffprobe
// reads with the counts the job printed; a run that records nothing keeps an
// existing file; snapshot refuses what is not a regular file and writes to
// standard output with --out -.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "camsim/camsim.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the tavik program as a child process against a simulated camera on loopback and checks its
// exit status, its messages and the files it leaves. The fixture gives each test a fresh camera
// and an empty directory. A test starts a Job with the camera's address, may wait for a sign of
// progress and send a signal, and then calls Finish, which collects the output and reaps the
// child. out() is filled only by Finish, while err() already grows in WaitForError. Counting the
// directory's entries at the end reveals stray temporary files.
std::string ReadAll(int fd) {
  std::string out;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  return out;
}

// The tavik program as a child with its standard output and error captured.
class Job {
 public:
  // args is taken by value because execv wants writable char pointers: argv points into these
  // strings, which must live until the call.
  explicit Job(std::vector<std::string> args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
      // Set after the fork, so the password reaches the program without changing the test
      // process's own environment.
      setenv("TAVIK_PASSWORD", "admin", 1);
      std::vector<char*> argv{const_cast<char*>(TAVIK_BIN)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(TAVIK_BIN, argv.data());
      // _exit rather than exit: a child whose execv failed must not run the test process's exit
      // handlers or flush its copied output buffers. Finish then returns 127, which none of the
      // tests accept.
      _exit(127);
    }
    // The parent gives up its write ends; while it held them, ReadAll would never see end of file
    // and Finish would hang.
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
  }
  // A failed ASSERT leaves the test before Finish, so a child still running is killed and reaped
  // here. waited_ keeps a pid that was already reaped, and may be in use again, from being
  // signalled.
  ~Job() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Waits until standard error holds `text` (at most 15 s).
  bool WaitForError(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    // The search covers all the text gathered so far, so a message split over two reads is still
    // found.
    while (err_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      char buf[4096];
      pollfd p{err_fd_, POLLIN, 0};
      // Polling in 100 ms steps lets the loop look at the deadline even when the child stays
      // silent. End of file ends the wait early, as no more text can come.
      if (poll(&p, 1, 100) > 0) {
        ssize_t n = read(err_fd_, buf, sizeof buf);
        if (n <= 0) break;
        err_.append(buf, size_t(n));
      }
    }
    return err_.find(text) != std::string::npos;
  }
  void Signal(int sig) { kill(pid_, sig); }
  // Exit status once it ends (at most 15 s; -1 if it had to be killed).
  int Finish() {
    out_ = ReadAll(out_fd_);
    // Appended, because WaitForError has already taken the first part of the text out of the pipe.
    err_ += ReadAll(err_fd_);
    close(out_fd_);
    close(err_fd_);
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    // A child ended by a signal has no exit status and gives -1, so a status of 0 after SIGINT or
    // SIGTERM shows that the program caught the signal and ended by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
  bool waited_ = false;
  std::string out_, err_;
};

// Returns standard output only. A command that cannot be started gives an empty string, which the
// caller notices when its sscanf converts too few values.
std::string Shell(const std::string& cmd) {
  std::string out;
  if (std::FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

std::string ReadFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class JobFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    camsim::HttpOptions o;
    // The tests lean on these values: 20 pictures a second gives the record test its minimum
    // count, and 160 is the width expected of a snapshot.
    o.video.fps = 20;
    o.video.width = 160;
    o.video.height = 120;
    http_ = std::make_unique<camsim::HttpCamera>(std::make_shared<camsim::CameraState>(), o);
    host_ = "127.0.0.1:" + std::to_string(http_->port());
    // Process id and test name keep tests that run side by side apart; remove_all clears what an
    // earlier process with the same id may have left.
    dir_ = fs::temp_directory_path() / ("tavik_files_" + std::to_string(getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // True once the camera was asked for its picture stream.
  bool StreamAskedFor(std::chrono::milliseconds within) const {
    const auto deadline = std::chrono::steady_clock::now() + within;
    // The requests are looked at before the clock, so even a zero wait checks once.
    do {
      for (const camsim::Recorded& r : http_->requests())
        if (r.target == "/VIDEO.CGI") return true;
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // Counts names directly in the directory, whatever their type, without going into
  // subdirectories.
  size_t Entries() const {
    return size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  std::unique_ptr<camsim::HttpCamera> http_;
  std::string host_;
  fs::path dir_;
};

TEST_F(JobFiles, RecordStoppedBySignalLeavesAWholeFileWithTheCountsItPrinted) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string avi = Path(sig == SIGINT ? "int.avi" : "term.avi");
    Job job({"record", "--host", host_, "--out", avi});
    ASSERT_TRUE(job.WaitForError("recording until stopped")) << job.err();
    // At 20 pictures a second this yields about 24, well above the 10 demanded below.
    std::this_thread::sleep_for(1200ms);
    const auto asked = std::chrono::steady_clock::now();
    job.Signal(sig);
    ASSERT_EQ(job.Finish(), 0) << job.err();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);  // it finishes, it does not wait out anything
    EXPECT_NE(job.err().find(std::string("stopped early (") + (sig == SIGINT ? "SIGINT" : "SIGTERM") + ")"),
              std::string::npos)
        << job.err();
    long bytes = 0, pictures = 0, frames = 0;
    double seconds = 0;
    // The path is part of the format, so four conversions also prove that the line starts with the
    // file's name.
    ASSERT_EQ(std::sscanf(job.out().c_str(), (avi + ": %ld bytes, %ld pictures, %ld frames, %lf s").c_str(),
                          &bytes, &pictures, &frames, &seconds),
              4)
        << job.out();
    EXPECT_EQ(uintmax_t(bytes), fs::file_size(avi));
    EXPECT_GE(pictures, 10);  // 20 a second for over a second
    // ffprobe's pictures (decoded frames), time line frames and duration.
    const std::string probe = Shell(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=duration,nb_frames,nb_read_frames "
        "-of csv=p=0 '" +
        avi + "'");
    double probe_seconds = 0;
    long probe_frames = 0, probe_pictures = 0;
    // The values arrive as duration, nb_frames, nb_read_frames. The last is what -count_frames
    // decoded and is compared with the job's pictures; nb_frames is compared with its frames.
    ASSERT_EQ(std::sscanf(probe.c_str(), "%lf,%ld,%ld", &probe_seconds, &probe_frames, &probe_pictures), 3)
        << probe;
    EXPECT_EQ(probe_pictures, pictures);
    EXPECT_EQ(probe_frames, frames);
    EXPECT_NEAR(probe_seconds, seconds, 0.0005);
    // Both rounds share one directory: int.avi alone after the first, int.avi and term.avi after
    // the second.
    EXPECT_EQ(Entries(), sig == SIGINT ? 1u : 2u);  // no temporary file left
  }
}

TEST_F(JobFiles, ARecordingThatRecordsNothingKeepsTheExistingFile) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the job
  // starts.
  std::ofstream(Path("keep.avi")) << "last week's recording";
  camsim::Faults f;
  f.stall_after_frames = 0;  // the stream opens, no picture ever comes
  http_->SetFaults(f);
  // The 30 seconds outlast the test's waits, so the signal ends the recording, not the time limit.
  Job job({"record", "--host", host_, "--out", Path("keep.avi"), "--seconds", "30"});
  ASSERT_TRUE(StreamAskedFor(5s));
  // Gives the job time to get from sending its request to waiting for a picture.
  std::this_thread::sleep_for(200ms);
  job.Signal(SIGTERM);
  EXPECT_EQ(job.Finish(), 1);
  EXPECT_NE(job.err().find("stopped (SIGTERM) before the first picture; nothing recorded"), std::string::npos)
      << job.err();
  EXPECT_EQ(job.out(), "");
  EXPECT_EQ(ReadFile(Path("keep.avi")), "last week's recording");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(JobFiles, SnapshotWritesOnlyRegularFiles) {
  fs::create_directory(Path("dir"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  // The link's target has known content, so a write that went through the link would show.
  std::ofstream(Path("target.jpg")) << "keep";
  fs::create_symlink(Path("target.jpg"), Path("link.jpg"));
  std::vector<std::pair<const char*, const char*>> cases = {
      {"dir", "is a directory"}, {"fifo", "is a FIFO"}, {"link.jpg", "is a symbolic link"}};
  // A device node of the test's own, in its own directory (never one under /dev).
  const bool device = mknod(Path("null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  if (device) cases.push_back({"null", "is a device"});
  for (const auto& [name, why] : cases) {
    Job job({"snapshot", "--host", host_, "--out", Path(name), "--raw"});
    EXPECT_EQ(job.Finish(), 1) << name;
    // The endings differ: nothing more after "is a directory", advice after "is a symbolic link",
    // and ", not a regular file" after the FIFO and the device.
    EXPECT_EQ(job.err(), "tavik snapshot: cannot write " + Path(name) + ": " + why +
                             (std::string(why) == "is a symbolic link"
                                  ? " (name the file it points to, or remove the link)\n"
                              : std::string(why) == "is a directory" ? "\n"
                                                                     : ", not a regular file\n"));
  }
  // lstat, because stat would follow link.jpg and describe target.jpg instead of the link.
  struct stat st;
  ASSERT_EQ(lstat(Path("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(lstat(Path("link.jpg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(Path("target.jpg")), "keep");
  if (device) {
    ASSERT_EQ(lstat(Path("null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  // dir, fifo, target.jpg and link.jpg make four; the device node, where it could be made, is the
  // fifth.
  EXPECT_EQ(Entries(), device ? 5u : 4u);
  EXPECT_EQ(http_->requests().size(), 0u);  // refused before the camera was asked anything
  // Skipping comes last, so the other cases have been checked by then.
  if (!device) GTEST_SKIP() << "the device node case needs root (mknod)";
}

TEST_F(JobFiles, SnapshotToStandardOutput) {
  for (const char* form : {"raw", "shown"}) {
    std::vector<std::string> args = {"snapshot", "--host", host_, "--out", "-"};
    if (std::string(form) == "raw") args.push_back("--raw");
    if (std::string(form) == "shown") args.push_back("--mirror");
    Job job(args);
    ASSERT_EQ(job.Finish(), 0) << job.err();
    const std::string& jpeg = job.out();
    tjhandle h = tjInitDecompress();
    int w = 0, ht = 0, sub = 0, cs = 0;
    // This reads only the header, so it vouches for the start of the picture; the end marker FF D9
    // below vouches for its end.
    EXPECT_EQ(tjDecompressHeader3(h, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), &w,
                                  &ht, &sub, &cs),
              0)
        << form;
    tjDestroy(h);
    EXPECT_EQ(w, 160) << form;
    EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9") << form;
    // The report goes to standard error since standard output carries the picture. Its byte count
    // matching what was captured shows that no other text got mixed in.
    EXPECT_EQ(job.err(), "standard output: " + std::to_string(jpeg.size()) + " bytes\n");
  }
  // The child shares the test's working directory, where a job that took "-" for a file name would
  // have created it.
  EXPECT_FALSE(fs::exists("-"));
  EXPECT_EQ(Entries(), 0u);
}

}  // namespace
