/*
 * Finds the space for a file by asking about its directory, since the file itself need not exist
 * yet.
 */
#include "platform/sys/disk_space.h"

#include <sys/statvfs.h>

namespace sys {

std::string DirectoryOf(const std::string& file_path) {
  size_t slash = file_path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file_path.substr(0, slash);
}

std::optional<uint64_t> FreeBytesFor(const std::string& file_path) {
  struct statvfs st {};
  if (statvfs(DirectoryOf(file_path).c_str(), &st) != 0) return std::nullopt;
  // Both factors are widened before multiplying; f_bsize stands in when f_frsize is 0.
  return uint64_t(st.f_bavail) * uint64_t(st.f_frsize ? st.f_frsize : st.f_bsize);
}

}  // namespace sys
