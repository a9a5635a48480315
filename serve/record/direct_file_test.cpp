// Direct files hold exactly the bytes appended, also when their staging
// buffer comes back from a file before (which left other bytes in it): the
// part block padded at each hand-over is rewritten by the next, the finish
// leaves the exact size, and PutAt changes bytes in place.
#include "serve/record/direct_file.h"

#include <gtest/gtest.h>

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

TEST(DirectFile, HoldsExactlyWhatWasAppendedAcrossKeptBuffers) {
  testing::TempDir tmp;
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
    ASSERT_TRUE(DirectFile::Create(path, &f).ok());
    std::vector<uint8_t> expected;
    for (size_t n : files[k]) {
      auto bytes = Pattern(n, uint8_t(k * 50 + n));
      ASSERT_TRUE(f->Append(bytes.data(), n, Pad).ok());
      ASSERT_TRUE(f->Hand(Pad).ok());
      expected.insert(expected.end(), bytes.begin(), bytes.end());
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

}  // namespace
}  // namespace record
