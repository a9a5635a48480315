#include "platform/avi/file_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace avi {

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int FileSinkWrite(void* opaque, const uint8_t* buf, int size) {
#else
int FileSinkWrite(void* opaque, uint8_t* buf, int size) {
#endif
  auto* sink = static_cast<FileSink*>(opaque);
  int done = 0;
  while (done < size) {
    ssize_t n = ::write(sink->fd, buf + done, size_t(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!sink->error) sink->error = n < 0 ? errno : ENOSPC;
      return AVERROR(sink->error);
    }
    done += int(n);
  }
  return size;
}

int64_t FileSinkSeek(void* opaque, int64_t offset, int whence) {
  auto* sink = static_cast<FileSink*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat st {};
    return fstat(sink->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
  }
  off_t r = lseek(sink->fd, off_t(offset), whence & ~AVSEEK_FORCE);
  return r < 0 ? AVERROR(errno) : int64_t(r);
}

}  // namespace avi
