// The writers behind MakeSegmentWriter, one file each.
#pragma once
#include <memory>
#include <string>

#include "serve/record/segment_writer.h"

namespace record {

// The caller owns the returned writer. Only the H.264 one takes the whole WriterOptions; the MP43
// one gets its rate and view, the MJPEG one just the path.
std::unique_ptr<SegmentWriter> MakeMjpegAviWriter(const std::string& path);
std::unique_ptr<SegmentWriter> MakeH264Mp4Writer(const std::string& path, const WriterOptions& options);
std::unique_ptr<SegmentWriter> MakeMp43AviWriter(const std::string& path, int kbytes_per_second,
                                                 ViewOptions view);

}  // namespace record
