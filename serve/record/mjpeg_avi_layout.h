// The AVI file the "avi-mjpeg" writer makes: RIFF 'AVI ', a header list with
// one video stream of JPEG pictures (FourCC MJPG) on a 30-slots-a-second
// time line, the 'movi' list of '00dc' chunks (empty ones for the slots in
// between), and the 'idx1' index at the end. The header is written first,
// with the sizes and counts left 0 until the close fills them in; a file
// without them (a killed writer's) reads chunk by chunk.
#pragma once
#include <cstddef>
#include <cstdint>

namespace record::mjpeg_avi {

// Byte offsets in the header, which is the same for every file.
constexpr size_t kRiffSize = 4;  // RIFF size: file size - 8
constexpr size_t kHdrlList = 12;
constexpr size_t kAvih = kHdrlList + 12;  // 'avih' chunk
constexpr size_t kAvihSize = 56;
constexpr size_t kAvihTotalFrames = kAvih + 8 + 16;
constexpr size_t kAvihSuggestedBuffer = kAvih + 8 + 28;
constexpr size_t kStrlList = kAvih + 8 + kAvihSize;
constexpr size_t kStrh = kStrlList + 12;
constexpr size_t kStrhSize = 56;
constexpr size_t kStrhLength = kStrh + 8 + 32;
constexpr size_t kStrhSuggestedBuffer = kStrh + 8 + 36;
constexpr size_t kStrf = kStrh + 8 + kStrhSize;
constexpr size_t kStrfSize = 40;  // BITMAPINFOHEADER
constexpr size_t kMoviList = kStrf + 8 + kStrfSize;
constexpr size_t kMoviSize = kMoviList + 4;
constexpr size_t kMoviFourcc = kMoviList + 8;  // idx1 offsets count from here
constexpr size_t kHeaderBytes = kMoviList + 12;
static_assert(kHeaderBytes == 224, "RIFF + hdrl(avih, strl(strh, strf)) + LIST movi");

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyframe = 0x10;
constexpr size_t kChunkHeader = 8;  // fourcc, size
constexpr size_t kIndexEntry = 16;  // ckid, flags, offset, size

// Files stay below 1 GB (the size a plain RIFF AVI is read to everywhere);
// a segment that reaches it goes on in a new file.
constexpr uint64_t kMaxFileBytes = uint64_t(1000) << 20;

}  // namespace record::mjpeg_avi
