// The file under a libavformat muxer: our own descriptor behind an
// AVIOContext, so that a failed write is seen with its errno and the file can
// be cut back to the end of its last whole write.
#pragma once
#include <cstdint>

extern "C" {
#include <libavformat/avio.h>
}

namespace avi {

struct FileSink {
  int fd = -1;
  int error = 0;  // first errno of a failed write
};

// The AVIOContext callbacks; `opaque` is the FileSink.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
int FileSinkWrite(void* opaque, const uint8_t* buf, int size);
#else
int FileSinkWrite(void* opaque, uint8_t* buf, int size);
#endif
int64_t FileSinkSeek(void* opaque, int64_t offset, int whence);

}  // namespace avi
