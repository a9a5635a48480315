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

// Bytes placed where they lie, among bytes appended: each file holds exactly
// what went in, in order, through hand-overs in the middle of pieces, pieces
// next to each other in one page (one piece), and a piece smaller than a block.
TEST(DirectFile, HoldsPlacedBytesWhereTheyFallAmongAppendedOnes) {
  testing::TempDir tmp;
  uint8_t* page = staging::Take();
  ASSERT_NE(page, nullptr);
  const auto pattern = Pattern(staging::kBytes, 9);
  std::copy(pattern.begin(), pattern.end(), page);
  auto keep = std::make_shared<int>(0);
  // {appended bytes before, where in the page the piece starts, its length, hand after}
  struct Step {
    size_t append, from, n;
    bool hand;
  };
  const std::vector<Step> steps = {
      {224, 1000, 30000, false}, {0, 31000, 5000, true},  // next to the one before
      {13, 70000, 100, false},   {0, 90001, 9000, true}, {5000, 200000, 123457, false}, {1, 400000, 8, true},
  };
  const std::string path = tmp / "placed";
  std::unique_ptr<DirectFile> f;
  ASSERT_TRUE(DirectFile::Create(path, &f).ok());
  std::vector<uint8_t> expected;
  for (const Step& st : steps) {
    auto bytes = Pattern(st.append, uint8_t(st.from));
    ASSERT_TRUE(f->Append(bytes.data(), bytes.size(), Pad).ok());
    expected.insert(expected.end(), bytes.begin(), bytes.end());
    // What puts the piece where it can be written from.
    const size_t filler = f->MisplacedBy(page + st.from);
    auto fill = Pattern(filler, 77);
    ASSERT_TRUE(f->Append(fill.data(), fill.size(), Pad).ok());
    expected.insert(expected.end(), fill.begin(), fill.end());
    ASSERT_EQ(f->MisplacedBy(page + st.from), 0u);
    ASSERT_TRUE(f->Place(page + st.from, st.n, keep, Pad).ok());
    expected.insert(expected.end(), page + st.from, page + st.from + st.n);
    if (st.hand) {
      ASSERT_TRUE(f->Hand(Pad).ok());
      EXPECT_EQ(f->handed(), expected.size());
    }
  }
  ASSERT_TRUE(f->Finish().ok());
  ASSERT_TRUE(f->Close().ok());
  f.reset();
  EXPECT_EQ(keep.use_count(), 1) << "the pieces let their bytes go once written";
  staging::Give(page);
  EXPECT_EQ(Read(path), expected);
}

}  // namespace
}  // namespace record
