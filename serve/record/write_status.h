// What became of a write to a segment file. A full disk is told apart from
// other file errors: it pauses the recording until space comes back, where
// another error ends only the segment.
#pragma once
#include <string>

namespace record {

enum class WriteError {
  kNone,
  kBadPicture,   // not a readable JPEG: the picture is skipped, the file goes on
  kTooSoon,      // its slot and the next are taken (a camera faster than the time line): left out
  kSizeChanged,  // the picture's size differs from the file's: a new file must start
  kFileFull,     // the file reached its size limit: a new file must start
  kDiskFull,     // ENOSPC or EDQUOT
  kFileError,    // any other failure to create, write or close the file
  kCodec,        // the codec libraries are missing or an encoder failed
};

struct WriteStatus {
  WriteError error = WriteError::kNone;
  std::string text;  // for the log: what failed, with the system's words

  bool ok() const { return error == WriteError::kNone; }
  static WriteStatus Ok() { return {}; }
  // kDiskFull for ENOSPC/EDQUOT, else kFileError; text "what: strerror".
  static WriteStatus FromErrno(int err, const std::string& what);
};

}  // namespace record
