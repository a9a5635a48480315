// Recovery of a segment left under its temporary name: its writer was killed,
// or its close failed (a full disk). A fragmented MP4 is cut back to its last
// whole fragment; an AVI (whose index is written only at the close) is
// remuxed by libavformat, which reads it chunk by chunk, into a whole file
// with its index. Either way the result goes under the segment's final name
// with the time of its last write kept, and a file that holds no picture is
// removed.
//
// Threads: any; one call per file at a time.
#pragma once
#include <cstdint>
#include <string>

#include "serve/record/write_status.h"

namespace record {

struct Recovered {
  WriteStatus status;      // not ok: the temporary file was left as it was
  std::string path;        // the whole file; empty when nothing was kept
  uint64_t pictures = 0;   // AVI: pictures copied
  uint64_t fragments = 0;  // MP4: whole fragments kept
  double seconds = 0;      // how long the kept file plays
};

// `part_path` ends with kPartSuffix.
Recovered RecoverSegment(const std::string& part_path);

// Copies every video packet of `in` into a new AVI file `out` (replaced).
// Stops at the first packet that cannot be read: the rest of a cut file.
WriteStatus RemuxAvi(const std::string& in, const std::string& out, uint64_t* pictures);

}  // namespace record
