// The aligned buffers that direct files stage their writes in, and picture
// arenas copy pictures into, kept for the next when one is let go: a fresh
// mapping costs the kernel a zeroed page for every page touched (a huge
// page at once), several times what the writes of a 10-second segment cost.
//
// Threads: any; the list is guarded.
#pragma once
#include <cstddef>
#include <cstdint>

namespace record::staging {

constexpr size_t kBytes = size_t(2) << 20;  // one huge page
constexpr size_t kKeptMax = 64;             // free buffers kept; more are unmapped

// A buffer of kBytes, aligned to kBytes; null when none can be mapped.
uint8_t* Take();
// Back to the list (null is ignored).
void Give(uint8_t* buffer);

}  // namespace record::staging
