#include "serve/record/segment_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

namespace record {
namespace {

// The video codec of an AVI file: the stream format's compression FourCC in
// the header list near its start.
SegmentFormat AviFormat(const std::string& path) {
  char head[4096];
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ssize_t n = fd < 0 ? 0 : pread(fd, head, sizeof head, 0);
  if (fd >= 0) ::close(fd);
  std::string_view h(head, n > 0 ? size_t(n) : 0);
  return h.find("MJPG") != std::string_view::npos ? SegmentFormat::kAviMjpeg : SegmentFormat::kAviMp43;
}

}  // namespace

std::optional<SegmentInfo> ReadSegmentInfo(const SegmentName& name, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  SegmentInfo info;
  info.name = name;
  info.path = path;
  info.bytes = uint64_t(st.st_size);
  info.format = name.ext == "mp4" ? SegmentFormat::kMp4H264 : AviFormat(path);
  const auto modified = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
                        std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::nanoseconds(st.st_mtim.tv_nsec));
  const double seconds = std::chrono::duration<double>(modified - name.Start()).count();
  info.seconds = seconds > 0 ? seconds : 0;
  return info;
}

}  // namespace record
