// OutputFile against what a user's path can name: files, links, devices,
// FIFOs, sockets, directories; and what a failed run must leave behind.
#include "output_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using tools::OutputFile;

// Gives each test an empty directory of its own, named after the process and the test so that
// parallel runs do not meet. Entries counts hidden names too, which is how a forgotten temporary
// file, whose name starts with a dot, shows up.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavik_out_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an earlier run under the same process number would upset the counts.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void WriteText(const std::string& p, const std::string& text) { std::ofstream(p) << text; }
  size_t Entries() const {
    return size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }
  static std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
  }
  fs::path dir_;
};

TEST_F(OutputFileTest, NewAndExistingFilesAppearWholeAtCommit) {
  WriteText(Path("old.jpg"), "old contents");
  // 0640 differs from the 0644 a new file gets under the common mask 022, so the check at the end
  // can tell a kept mode from a default one.
  chmod(Path("old.jpg").c_str(), 0640);
  for (const char* name : {"new.jpg", "old.jpg"}) {
    std::string err;
    auto f = OutputFile::Open(Path(name), &err);
    ASSERT_TRUE(f) << err;
    ASSERT_TRUE(f->Write(Bytes("picture"), &err)) << err;
    EXPECT_NE(f->temp_path(), Path(name));
    EXPECT_EQ(fs::path(f->temp_path()).parent_path(), dir_);  // same directory: an atomic rename
    // Read returns an empty string for a file that does not exist, so this line serves new.jpg as
    // well as old.jpg.
    EXPECT_NE(Read(Path(name)), "picture");                   // nothing in place before the commit
    ASSERT_TRUE(f->Commit(&err)) << err;
    EXPECT_EQ(Read(Path(name)), "picture");
  }
  struct stat st;
  ASSERT_EQ(stat(Path("old.jpg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // a replaced file keeps its permissions
  EXPECT_EQ(Entries(), 2u);             // no temporary file left
}

TEST_F(OutputFileTest, AFailedRunLeavesTheOldFileAndNoTemporaryFile) {
  // The inner block ends the OutputFile's life without a Commit, so its destructor has run before
  // the checks.
  WriteText(Path("keep.avi"), "a recording worth keeping");
  {
    std::string err;
    auto f = OutputFile::Open(Path("keep.avi"), &err);
    ASSERT_TRUE(f) << err;
    ASSERT_TRUE(f->Write(Bytes("half a recor"), &err));
  }  // no Commit: the run failed
  EXPECT_EQ(Read(Path("keep.avi")), "a recording worth keeping");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFileTest, RefusesWhatIsNotARegularFile) {
  fs::create_directory(Path("dir"));
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  WriteText(Path("target"), "the link's target");
  fs::create_symlink(Path("target"), Path("link"));
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", Path("sock").c_str());
  // bind is what creates the socket's entry in the directory; closing the descriptor later does
  // not remove it.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A device node of our own (root only), a copy of /dev/null's numbers.
  const bool device = mknod(Path("device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;

  struct Case {
    const char* name;
    const char* reason;
  };
  // The dangling link must be reported as a link and not as a missing file. For "missing/x.jpg"
  // the lstat in Open gives ENOENT, which is allowed for a new file, and the refusal comes from
  // creating the temporary file in a directory that is not there.
  std::vector<Case> cases = {{"dir", "is a directory"},      {"fifo", "is a FIFO"},
                             {"link", "is a symbolic link"}, {"dangling", "is a symbolic link"},
                             {"sock", "is a socket"},        {"missing/x.jpg", "No such file or directory"}};
  if (device) cases.push_back({"device", "is a device"});
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(OutputFile::Open(Path(c.name), &err)) << c.name;
    EXPECT_NE(err.find("cannot write " + Path(c.name) + ": " + c.reason), std::string::npos) << err;
  }
  close(s);
  EXPECT_EQ(Read(Path("target")), "the link's target");
  EXPECT_FALSE(fs::exists(Path("nowhere")));
  // The six are dir, fifo, target, link, dangling and sock; the device node makes seven when it
  // could be created.
  EXPECT_EQ(Entries(), device ? 7u : 6u);  // nothing made, nothing replaced
  // The skip comes last, so the other cases have been checked even without root.
  if (!device) GTEST_SKIP() << "device node case needs root (mknod)";
}

TEST_F(OutputFileTest, CommitRefusesATargetThatChangedMeanwhile) {
  std::string err;
  auto f = OutputFile::Open(Path("snap.jpg"), &err);
  ASSERT_TRUE(f) << err;
  // Open found no such name and passed, so only the second check in Commit can catch the FIFO.
  ASSERT_EQ(mkfifo(Path("snap.jpg").c_str(), 0600), 0);  // appeared while the picture was taken
  EXPECT_FALSE(f->Commit(&err));
  EXPECT_NE(err.find("is a FIFO"), std::string::npos) << err;

  auto g = OutputFile::Open(Path("other.jpg"), &err);
  ASSERT_TRUE(g) << err;
  fs::remove(g->temp_path());
  // The path exists again but is now a link, which the lstat in Commit sees as something other
  // than a regular file.
  fs::create_symlink("/etc/hostname", g->temp_path());  // the temporary file swapped for a link
  EXPECT_FALSE(g->Commit(&err));
  EXPECT_NE(err.find("was moved or replaced"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(Path("other.jpg")));
}

// Covers both moments at which kKeep can refuse: in Open, when the file is already there, and in
// Commit, when it appears in between.
TEST_F(OutputFileTest, KeepNeverReplaces) {
  WriteText(Path("shot-1.jpg"), "first");
  std::string err;
  EXPECT_FALSE(OutputFile::Open(Path("shot-1.jpg"), &err, OutputFile::Existing::kKeep));
  EXPECT_NE(err.find("File exists"), std::string::npos) << err;
  auto f = OutputFile::Open(Path("shot-2.jpg"), &err, OutputFile::Existing::kKeep);
  ASSERT_TRUE(f) << err;
  WriteText(Path("shot-2.jpg"), "taken by another viewer meanwhile");
  EXPECT_FALSE(f->Commit(&err));
  EXPECT_NE(err.find("File exists"), std::string::npos) << err;
  EXPECT_EQ(Read(Path("shot-2.jpg")), "taken by another viewer meanwhile");
}

TEST_F(OutputFileTest, DashWritesToStandardOutput) {
  // Pointing TMPDIR at the test's directory puts the temporary file where Entries can count it.
  // Only Open reads the variable, so it can be unset right after.
  setenv("TMPDIR", dir_.c_str(), 1);
  std::string err;
  auto f = OutputFile::Open("-", &err);
  unsetenv("TMPDIR");
  ASSERT_TRUE(f) << err;
  EXPECT_TRUE(f->to_stdout());
  // The length 14 is given because the text holds a zero byte, at which a plain string constructor
  // would stop.
  ASSERT_TRUE(f->Write(Bytes(std::string("\xFF\xD8jpeg\0bytes\xFF\xD9", 14)), &err));
  testing::internal::CaptureStdout();
  const bool ok = f->Commit(&err);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("\xFF\xD8jpeg\0bytes\xFF\xD9", 14));
  EXPECT_TRUE(ok) << err;
  EXPECT_FALSE(fs::exists("-"));
  // Commit has already removed the temporary file, although f is still alive.
  EXPECT_EQ(Entries(), 0u);
}

}  // namespace
