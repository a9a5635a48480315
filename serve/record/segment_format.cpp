/*
 * Ties each segment format to its configuration name and file extension; parsing compares against
 * the printed names, so the two cannot drift apart.
 */
#include "serve/record/segment_format.h"

namespace record {

std::optional<SegmentFormat> ParseSegmentFormat(std::string_view name) {
  // A new format must be added to this list as well, or its name will not parse.
  for (SegmentFormat f : {SegmentFormat::kAviMp43, SegmentFormat::kAviMjpeg, SegmentFormat::kMp4H264})
    if (name == SegmentFormatName(f)) return f;
  return std::nullopt;
}

std::string_view SegmentFormatName(SegmentFormat f) {
  switch (f) {
    case SegmentFormat::kAviMp43:
      return "avi-mp43";
    case SegmentFormat::kAviMjpeg:
      return "avi-mjpeg";
    case SegmentFormat::kMp4H264:
      return "mp4-h264";
  }
  return "?";
}

std::string_view SegmentExtension(SegmentFormat f) { return f == SegmentFormat::kMp4H264 ? "mp4" : "avi"; }

}  // namespace record
