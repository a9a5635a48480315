// Free disk space for the recorder's checks.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace sys {

// The directory whose file system will hold `file_path`: the part before the
// last '/' ("/" for a file in the root), or "." for a bare name.
std::string DirectoryOf(const std::string& file_path);

// Bytes free for writing on the file system that will hold `file_path`
// (statvfs of DirectoryOf(file_path): blocks available to an unprivileged
// writer times the fragment size). Empty when the query fails, e.g. when the
// directory does not exist.
std::optional<uint64_t> FreeBytesFor(const std::string& file_path);

}  // namespace sys
