#include "serve/record/segment_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "codec/coding.h"
#include "serve/record/mp4_fragments.h"

namespace record {
namespace {

// The first bytes of an AVI file: its header list, where the stream header
// and format sit.
std::string AviHead(const std::string& path) {
  std::string head(4096, '\0');
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ssize_t n = fd < 0 ? 0 : pread(fd, head.data(), head.size(), 0);
  if (fd >= 0) ::close(fd);
  head.resize(n > 0 ? size_t(n) : 0);
  return head;
}

// The video codec of an AVI file: the stream format's compression FourCC.
SegmentFormat AviFormat(std::string_view head) {
  return head.find("MJPG") != std::string_view::npos ? SegmentFormat::kAviMjpeg : SegmentFormat::kAviMp43;
}

// The stream header's length in its own units (dwLength x dwScale / dwRate):
// every slot, the empty ones too. Empty when the header does not say (a
// file whose writer never closed it).
std::optional<double> AviSeconds(std::string_view head) {
  const size_t at = head.find("strh");  // its size, then the header: "vids", ...
  if (at == std::string_view::npos || head.size() < at + 8 + 36 || head.substr(at + 8, 4) != "vids")
    return std::nullopt;
  const auto* s = reinterpret_cast<const uint8_t*>(head.data() + at + 8);
  const uint32_t scale = codec::DecodeLE32(s + 20), rate = codec::DecodeLE32(s + 24),
                 length = codec::DecodeLE32(s + 32);
  if (!scale || !rate || !length) return std::nullopt;
  return double(length) * scale / rate;
}

std::optional<double> Mp4Seconds(const std::string& path) {
  Mp4Extent e;
  if (!ScanMp4Fragments(path, &e) || !e.timescale || !e.end_time) return std::nullopt;
  return double(e.end_time) / e.timescale;
}

}  // namespace

std::optional<double> ReadSegmentSeconds(const std::string& path) {
  const bool mp4 = path.size() >= 4 && path.compare(path.size() - 4, 4, ".mp4") == 0;
  return mp4 ? Mp4Seconds(path) : AviSeconds(AviHead(path));
}

std::optional<SegmentInfo> ReadSegmentInfo(const SegmentName& name, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  SegmentInfo info;
  info.name = name;
  info.path = path;
  info.bytes = uint64_t(st.st_size);
  std::optional<double> seconds;
  if (name.ext == "mp4") {
    info.format = SegmentFormat::kMp4H264;
    seconds = Mp4Seconds(path);
  } else {
    const std::string head = AviHead(path);
    info.format = AviFormat(head);
    seconds = AviSeconds(head);
  }
  if (!seconds) {  // a file that does not say: up to its last write
    const auto modified = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
                          std::chrono::duration_cast<std::chrono::system_clock::duration>(
                              std::chrono::nanoseconds(st.st_mtim.tv_nsec));
    seconds = std::chrono::duration<double>(modified - name.Start()).count();
  }
  info.seconds = *seconds > 0 ? *seconds : 0;
  return info;
}

}  // namespace record
