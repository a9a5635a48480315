// The 4XX command frames: every exchange is one 128-byte request and one
// 128-byte answer, both opening with the 10-byte signature "Quillorand".
// This header is the one description of their layout; builders and the
// answer reader below never touch a socket.
//
// Numbers are little-endian. Data handed to a builder is cut to the room its
// field has, so no length given by a host can read or write past a buffer.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace family4xx {

inline constexpr size_t kFrameSize = 128;
using Frame = std::array<uint8_t, kFrameSize>;

namespace frame {
inline constexpr std::string_view kSignature = "Quillorand";  // offset 0, no terminator
inline constexpr size_t kSignatureSize = 10;
// Request.
inline constexpr size_t kCommand = 16;  // 4: command code
inline constexpr size_t kData = 20;     // query / set data
inline constexpr size_t kDataMax = 64;
inline constexpr size_t kField2 = 84;  // second field of a two-field query
inline constexpr size_t kField2Max = 44;
inline constexpr size_t kCountedLength = 20;  // 4: counted set, the caller's length
inline constexpr size_t kCountedData = 24;    // counted set, 16 data bytes
inline constexpr size_t kCountedDataSize = 16;
// Answer.
inline constexpr size_t kMarker = 16;  // 4: 81 in every answer
inline constexpr uint32_t kMarkerValue = 81;
inline constexpr size_t kLength = 20;  // 4: data length N
inline constexpr size_t kAnswerData = 24;
inline constexpr size_t kAnswerDataMax = kFrameSize - kAnswerData;  // 104
static_assert(kSignature.size() == kSignatureSize);
static_assert(kData + kDataMax == kField2);
static_assert(kField2 + kField2Max == kFrameSize);
static_assert(kCountedData + kCountedDataSize <= kFrameSize);
static_assert(kAnswerDataMax == 104);
}  // namespace frame

using Bytes = std::span<const uint8_t>;

// Query without data: signature and command only.
Frame QueryFrame(uint32_t command);
// Query with data, and the plain set: the first min(size, 64) bytes at 20.
Frame DataFrame(uint32_t command, Bytes data);
// Query with two fields: min(size, 64) bytes of field 1 at 20, min(size, 44)
// bytes of field 2 at 84.
Frame TwoFieldFrame(uint32_t command, Bytes field1, Bytes field2);
// Counted set: `length` at 20 as given, the first 16 bytes of data at 24
// (fewer when data is shorter; the rest stays zero).
Frame CountedSetFrame(uint32_t command, uint32_t length, Bytes data);

// The data of a valid answer: signature, marker 81, a length that fits the
// frame (N <= 104) and all N data bytes present in `received`. nullopt for
// anything else. The span points into `received`.
std::optional<Bytes> AnswerData(Bytes received);

// How many bytes of an answer must be in hand before it can be judged: the
// 24-byte head first, then the head and its N data bytes (N capped to the
// frame). Lets a reader stop on a short but complete answer.
size_t AnswerBytesNeeded(Bytes received);

}  // namespace family4xx
