// Direct files hold exactly the bytes appended, also when their staging
// buffer comes back from a file before (which left other bytes in it): the
// part block padded at each hand-over is rewritten by the next, the finish
// leaves the exact size, and PutAt changes bytes in place. The same with
// hand-overs left running and with every write waited for.
#include "serve/record/direct_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "serve/record/test_pictures.h"

namespace record {
namespace {

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7 + i / 4096);
  return v;
}

std::vector<uint8_t> Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void Pad(uint8_t* p, size_t n) { std::fill(p, p + n, uint8_t(0xEE)); }

class DirectFileWrites : public ::testing::TestWithParam<bool> {};

TEST_P(DirectFileWrites, HoldExactlyWhatWasAppendedAcrossKeptBuffers) {
  testing::TempDir tmp;
  DirectFile::Options options;
  options.leave_running = GetParam();
  // Appends of these sizes, a hand-over after each; the first file fills
  // the buffer with other bytes, more than a buffer's worth in one append.
  const std::vector<std::vector<size_t>> files = {
      {DirectFile::kBuffer + 5000, 13, 4096, 1},
      {224, 51234, 8, 4089, 77777},
      {300},
  };
  for (size_t k = 0; k < files.size(); ++k) {
    const std::string path = tmp / ("f" + std::to_string(k));
    std::unique_ptr<DirectFile> f;
    ASSERT_TRUE(DirectFile::Create(path, options, &f).ok());
    if (!GetParam()) EXPECT_FALSE(f->leaves_writes_running());
    if (GetParam() && f->direct() && AsyncWrite::Make()) EXPECT_TRUE(f->leaves_writes_running());
    std::vector<uint8_t> expected;
    for (size_t n : files[k]) {
      auto bytes = Pattern(n, uint8_t(k * 50 + n));
      ASSERT_TRUE(f->Append(bytes.data(), n, Pad).ok());
      ASSERT_TRUE(f->Hand(Pad).ok());
      expected.insert(expected.end(), bytes.begin(), bytes.end());
      ASSERT_TRUE(f->Settle().ok());
      EXPECT_EQ(f->handed(), expected.size());
    }
    ASSERT_TRUE(f->Finish().ok());
    const uint8_t mark[4] = {'I', 'D', 'X', '1'};
    ASSERT_TRUE(f->PutAt(1, mark, 4).ok());
    std::copy(mark, mark + 4, expected.begin() + 1);
    ASSERT_TRUE(f->Close().ok());
    EXPECT_EQ(Read(path), expected) << "file " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(LeftRunningOrWaited, DirectFileWrites, ::testing::Bool());

// What a killed service leaves: the hand-overs, then only zeros where the
// space was set ahead (a reader of the file stops there).
TEST(DirectFile, LeftUnfinishedHoldsTheHandOversThenZeros) {
  testing::TempDir tmp;
  const std::string path = tmp / "left";
  std::unique_ptr<DirectFile> f;
  ASSERT_TRUE(DirectFile::Create(path, &f).ok());
  const auto bytes = Pattern(70000, 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(f->Append(bytes.data(), bytes.size(), Pad).ok());
    ASSERT_TRUE(f->Hand(Pad).ok());
  }
  ASSERT_TRUE(f->Settle().ok());
  f.reset();
  const auto got = Read(path);
  ASSERT_GE(got.size(), 3 * bytes.size());
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), got.begin() + long(i * bytes.size()))) << i;
  // The last part block's padding, then nothing.
  const size_t end = (3 * bytes.size() + DirectFile::kBlock - 1) / DirectFile::kBlock * DirectFile::kBlock;
  EXPECT_TRUE(std::all_of(got.begin() + long(3 * bytes.size()), got.begin() + long(end),
                          [](uint8_t b) { return b == 0xEE; }));
  EXPECT_TRUE(std::all_of(got.begin() + long(end), got.end(), [](uint8_t b) { return b == 0; }));
}

// Writes left running: the wait tells the one that failed, in its own
// words, and the one beside it still lands.
TEST(AsyncWrite, TheWaitTellsTheWriteThatFailed) {
  auto w = AsyncWrite::Make();
  if (!w) GTEST_SKIP() << "io_uring cannot be set up here (the writes then wait as ordinary ones)";
  testing::TempDir tmp;
  const std::string good = tmp / "good", ro = tmp / "ro";
  { std::ofstream(ro) << "x"; }
  const int good_fd = ::open(good.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int ro_fd = ::open(ro.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(good_fd, 0);
  ASSERT_GE(ro_fd, 0);
  const uint8_t b[16] = {1, 2, 3};
  ASSERT_TRUE(w->Start(good_fd, b, sizeof b, 0, "cannot write " + good));
  ASSERT_TRUE(w->Start(ro_fd, b, sizeof b, 0, "cannot write " + ro));
  EXPECT_TRUE(w->busy());
  EXPECT_FALSE(w->Start(good_fd, b, sizeof b, 16, "a third")) << "at most " << AsyncWrite::kMaxRunning;
  const WriteStatus s = w->Wait();
  EXPECT_EQ(s.error, WriteError::kFileError);
  EXPECT_EQ(s.text, "cannot write " + ro + ": Bad file descriptor");
  EXPECT_FALSE(w->busy());
  EXPECT_TRUE(w->Wait().ok()) << "nothing left to wait for";
  EXPECT_EQ(Read(good), std::vector<uint8_t>(b, b + sizeof b));
  ::close(good_fd);
  ::close(ro_fd);
}

}  // namespace
}  // namespace record
