// The kinds of segment file the recorder writes, by their configuration names.
#pragma once
#include <optional>
#include <string_view>

namespace record {

enum class SegmentFormat {
  kAviMp43,   // "avi-mp43": the control's own recorder (MPEG-4 v3, 30 slots a second)
  kAviMjpeg,  // "avi-mjpeg": the camera's JPEG bytes as they came, FourCC MJPG
  kMp4H264,   // "mp4-h264": fragmented MP4 through libx264, plays in browsers
};

std::optional<SegmentFormat> ParseSegmentFormat(std::string_view name);
std::string_view SegmentFormatName(SegmentFormat f);
std::string_view SegmentExtension(SegmentFormat f);  // "avi" or "mp4"

}  // namespace record
