/*
 * Turns a segment's part file into a finished one. RecoverSegment picks a free final name, then
 * either cuts an MP4 in place and renames it, or has RemuxAvi build a new file beside the part.
 * Both ways then meet to restore the modification time, read the playing time and drop the part
 * file. A failure returns before that last step, so the part file stays on disk.
 */
#include "serve/record/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "serve/record/mp4_fragments.h"
#include "serve/record/segment_info.h"
#include "serve/record/segment_name.h"

namespace record {
namespace {

namespace fs = std::filesystem;

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The final name for the part file: its own name less the suffix, or the
// next free "-N" when a whole file already has that name.
std::string FinalName(const std::string& part) {
  std::string whole = part.substr(0, part.size() - kPartSuffix.size());
  fs::path p(whole);
  // The camera and day are placeholders, since just FileName() is read back. With 03-00-00.avi
  // taken, the result is 03-00-00-1.avi.
  auto name = SegmentName::FromParts("x", "2000-01-01", p.filename().string());
  for (int serial = 1; name && fs::exists(whole) && serial < 1000; ++serial) {
    name->serial = serial;
    whole = (p.parent_path() / name->FileName()).string();
  }
  return whole;
}

void SetModified(const std::string& path, const timespec& when) {
  // UTIME_OMIT leaves the access time alone. The result is ignored, so a failure here does not
  // fail the recovery.
  timespec times[2] = {{0, UTIME_OMIT}, when};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

Recovered Fail(WriteStatus s) { return {std::move(s), "", 0}; }

}  // namespace

Recovered RecoverSegment(const std::string& part_path) {
  // Read before the file is touched, because truncate would move the modification time that is put
  // back at the end.
  struct stat st {};
  if (!EndsWith(part_path, kPartSuffix) || ::stat(part_path.c_str(), &st) != 0)
    return Fail({WriteError::kFileError, "no segment to recover at " + part_path});
  const std::string whole = FinalName(part_path);
  Recovered r;
  if (EndsWith(whole, ".mp4")) {
    Mp4Extent e;
    if (!ScanMp4Fragments(part_path, &e))
      return Fail({WriteError::kFileError, part_path + " is no MP4 file"});
    r.fragments = e.fragments;
    // Without a header or a whole fragment the path stays empty, and the part file is deleted
    // below as holding nothing.
    if (e.has_moov && e.fragments > 0) {
      if (truncate(part_path.c_str(), off_t(e.whole_bytes)) != 0 ||
          ::rename(part_path.c_str(), whole.c_str()) != 0)
        return Fail(WriteStatus::FromErrno(errno, "cannot recover " + part_path));
      r.path = whole;
    }
  } else {
    WriteStatus s = RemuxAvi(part_path, whole, &r.pictures);
    if (!s.ok()) {
      ::unlink(whole.c_str());
      return Fail(s);
    }
    r.path = r.pictures > 0 ? whole : "";
    if (r.path.empty()) ::unlink(whole.c_str());
  }
  if (!r.path.empty()) {
    SetModified(r.path, st.st_mtim);
    r.seconds = ReadSegmentSeconds(r.path).value_or(0);
  }
  // After a remux this removes the source. After an MP4 rename nothing has this name any more, and
  // the unlink does nothing.
  if (r.path.empty() || r.path != part_path) ::unlink(part_path.c_str());
  return r;
}

}  // namespace record
