/*
 * Maps a segment's format to the function that makes its writer, passing on only the options which
 * that function takes.
 */
#include "serve/record/segment_writer.h"

#include "serve/record/writer_factory.h"

namespace record {

std::unique_ptr<SegmentWriter> MakeSegmentWriter(SegmentFormat format, const std::string& path,
                                                 const WriterOptions& options) {
  switch (format) {
    case SegmentFormat::kAviMjpeg:
      return MakeMjpegAviWriter(path);
    case SegmentFormat::kMp4H264:
      return MakeH264Mp4Writer(path, options);
    case SegmentFormat::kAviMp43:
      // Shares the return below, which also serves a value without a case.
      break;
  }
  return MakeMp43AviWriter(path, options.kbytes_per_second, options.view);
}

}  // namespace record
