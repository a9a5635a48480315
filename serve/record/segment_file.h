// SegmentFile: one segment from its first picture to its close: the folder
// made, the temporary name taken (never an existing file's), pictures written
// with their offset from the first, and at the close the rename to the final
// name. A close that fails leaves the temporary file for recovery.
//
// Threads: one (the recorder's worker).
#pragma once
#include <memory>
#include <string>

#include "serve/record/segment_name.h"
#include "serve/record/segment_writer.h"

namespace record {

struct ClosedSegment {
  SegmentName name;
  std::string path;  // final name; empty when nothing was kept
  std::string part;  // the temporary file left for recovery, when the close failed
  uint64_t pictures = 0;
  uint64_t bytes = 0;
  double seconds = 0;  // how long the file plays (its writer's time line)
  WriteStatus status;
};

class SegmentFile {
 public:
  // Makes the folder and picks the names; the file itself appears at the
  // first Write.
  static WriteStatus Begin(const std::string& storage, const std::string& camera, SegmentFormat format,
                           const WriterOptions& options, WallTime start, std::unique_ptr<SegmentFile>* out);

  WriteStatus Write(const PicturePtr& picture);
  WriteStatus Flush() { return writer_->Flush(); }
  ClosedSegment Close();

  const SegmentName& name() const { return name_; }
  const std::string& part_path() const { return part_; }
  uint64_t pictures() const { return writer_->pictures(); }
  SteadyTime last_arrival() const { return last_; }

 private:
  SegmentFile() = default;

  SegmentName name_;
  std::string final_, part_;
  std::unique_ptr<SegmentWriter> writer_;
  bool any_ = false;
  SteadyTime first_{}, last_{};
};

}  // namespace record
