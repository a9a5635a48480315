// Faults a simulated camera can be told to commit, per camera instance. All
// are off by default; a server reads them afresh for each connection.
#pragma once

#include <cstddef>
#include <cstdint>

namespace camsim {

struct Faults {
  // --- any listener ---
  bool refuse = false;             // close every connection right after accept (nothing is read or recorded)
  int delay_ms = 0;                // wait this long before the first byte of an answer
  int64_t close_after_bytes = -1;  // cut every answer after this many bytes, then close
  // --- HTTP answers (not the video stream unless stated) ---
  bool garbage = false;        // answer 64 bytes of binary noise, then close
  bool no_header_end = false;  // status line and a header, never the blank line, then close
  bool keep_open = false;      // after answering, leave the connection open until the peer closes
  // --- /VIDEO.CGI ---
  bool video_unauthorized = false;  // "HTTP/1.0 401 Unauthorized" whatever the credentials
  int stall_after_frames = -1;      // stop sending after N parts, keep the connection open
  int drop_after_frames = -1;       // after N whole parts, send half a part and close
  bool wrong_boundary = false;      // parts delimited by a text that does not match the announced one
  bool no_part_length = false;      // parts without a Content-length line
  size_t oversized_part = 0;        // pad each picture to this many bytes (e.g. 160000);
                                    // also the TCP picture protocol's pictures
  int damaged_every = 0;            // pictures N, 2N, ... of a connection carry a second
                                    // start-of-image marker (no decoder takes them);
                                    // also the TCP picture protocol's pictures
};

}  // namespace camsim
