/*
 * Carries one segment from choosing its name to its final rename. Begin must succeed first, since
 * it creates the writer the other methods use; pictures then go through Write, and Close ends the
 * segment. Until the rename the data lives under the part name, so a file under the final name is
 * one whose writer closed without error.
 */
#include "serve/record/segment_file.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace record {

namespace fs = std::filesystem;

WriteStatus SegmentFile::Begin(const std::string& storage, const std::string& camera, SegmentFormat format,
                               const WriterOptions& options, WallTime start,
                               std::unique_ptr<SegmentFile>* out) {
  std::unique_ptr<SegmentFile> f(new SegmentFile);
  f->name_ = SegmentName::At(camera, start, SegmentExtension(format));
  const fs::path dir = fs::path(storage) / camera / f->name_.Day();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return WriteStatus::FromErrno(ec.value(), "cannot make " + dir.string());
  // Both names must be free, because a part file left by a killed writer still claims its serial.
  // With 10-00-00.avi.part present, the next file is 10-00-00-1.avi.
  for (;; ++f->name_.serial) {
    f->final_ = (dir / f->name_.FileName()).string();
    f->part_ = f->final_ + std::string(kPartSuffix);
    if (!fs::exists(f->final_, ec) && !fs::exists(f->part_, ec)) break;
    if (f->name_.serial > 1000) return {WriteError::kFileError, "no free name in " + dir.string()};
  }
  f->writer_ = MakeSegmentWriter(format, f->part_, options);
  *out = std::move(f);
  return WriteStatus::Ok();
}

WriteStatus SegmentFile::Write(const PicturePtr& picture) {
  // Repeated until a write succeeds, so a refused first picture does not fix the segment's zero
  // time.
  if (!any_) first_ = last_ = picture->arrived;
  // Offsets never go back, even for a picture that arrived out of order.
  const SteadyTime at = picture->arrived > last_ ? picture->arrived : last_;
  WriteStatus s = writer_->Write(picture, at - first_);
  if (s.ok()) {
    any_ = true;
    last_ = at;
  }
  return s;
}

ClosedSegment SegmentFile::Close() {
  ClosedSegment c;
  c.name = name_;
  c.status = writer_->Close();
  c.pictures = writer_->pictures();
  c.seconds = std::chrono::duration<double>(writer_->duration()).count();
  std::error_code ec;
  // Checked before the status: a file without pictures is removed even if its close failed, as
  // there is nothing to recover.
  if (c.pictures == 0) {
    fs::remove(part_, ec);  // nothing in it (or nothing ever made)
    return c;
  }
  if (!c.status.ok()) {
    c.part = part_;
    return c;
  }
  c.bytes = fs::file_size(part_, ec);
  if (::rename(part_.c_str(), final_.c_str()) != 0) {
    c.status = WriteStatus::FromErrno(errno, "cannot rename " + part_);
    c.part = part_;
    return c;
  }
  c.path = final_;
  return c;
}

}  // namespace record
