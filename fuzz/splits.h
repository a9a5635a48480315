// How a harness lets the fuzzer cut its input: a few piece sizes, taken from
// the end of the data (FuzzedDataProvider takes numbers from there), cycled
// over the bytes that remain.
#pragma once
#include <fuzzer/FuzzedDataProvider.h>

#include <vector>

namespace fuzz {

inline std::vector<size_t> ConsumeSplits(FuzzedDataProvider& in, size_t max_pieces, size_t max_size) {
  std::vector<size_t> sizes(in.ConsumeIntegralInRange<size_t>(1, max_pieces));
  for (size_t& s : sizes) s = in.ConsumeIntegralInRange<size_t>(1, max_size);
  return sizes;
}

}  // namespace fuzz
