#include "serve/record/staging_buffers.h"

#include <sys/mman.h>

#include <mutex>
#include <vector>

namespace record::staging {
namespace {

std::mutex mu;
std::vector<uint8_t*>& Free() {
  static auto* list = new std::vector<uint8_t*>;  // lives as long as the process: files close at exit
  return *list;
}

// A mapping of its own (not the heap's, where the hint would reach the
// memory around it), aligned so that it can be one huge page.
uint8_t* Map() {
  void* m = mmap(nullptr, 2 * kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) return nullptr;
  auto* base = static_cast<uint8_t*>(m);
  uint8_t* p = base + (kBytes - reinterpret_cast<uintptr_t>(base) % kBytes) % kBytes;
  if (p > base) munmap(base, size_t(p - base));
  munmap(p + kBytes, size_t(base + 2 * kBytes - (p + kBytes)));
  madvise(p, kBytes, MADV_HUGEPAGE);  // a hint: without it, 4 KiB pages
  return p;
}

}  // namespace

uint8_t* Take() {
  {
    std::lock_guard<std::mutex> lock(mu);
    if (!Free().empty()) {
      uint8_t* p = Free().back();
      Free().pop_back();
      return p;
    }
  }
  return Map();
}

void Give(uint8_t* buffer) {
  if (!buffer) return;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (Free().size() < kKeptMax) return Free().push_back(buffer);
  }
  munmap(buffer, kBytes);
}

}  // namespace record::staging
