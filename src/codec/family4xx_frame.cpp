/*
 * Builds the fixed-size requests and judges the answers. Each builder starts from Head, a zeroed
 * frame with signature and command, and lays its data in through PutField, which does the cutting.
 * On the receiving side AnswerBytesNeeded gives a reader its target size, and AnswerData decides
 * whether the bytes form a valid answer.
 */
#include "codec/family4xx_frame.h"

#include <algorithm>
#include <cstring>

#include "codec/coding.h"

namespace family4xx {
namespace {

using codec::DecodeLE32;
using codec::EncodeLE32;

Frame Head(uint32_t command) {
  Frame f{};
  std::memcpy(f.data(), frame::kSignature.data(), frame::kSignatureSize);
  EncodeLE32(f.data() + frame::kCommand, command);
  return f;
}

void PutField(Frame& f, size_t offset, size_t room, Bytes data) {
  size_t n = std::min(data.size(), room);
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (n) std::memcpy(f.data() + offset, data.data(), n);
}

}  // namespace

Frame QueryFrame(uint32_t command) { return Head(command); }

Frame DataFrame(uint32_t command, Bytes data) {
  Frame f = Head(command);
  PutField(f, frame::kData, frame::kDataMax, data);
  return f;
}

Frame TwoFieldFrame(uint32_t command, Bytes field1, Bytes field2) {
  Frame f = Head(command);
  PutField(f, frame::kData, frame::kDataMax, field1);
  PutField(f, frame::kField2, frame::kField2Max, field2);
  return f;
}

Frame CountedSetFrame(uint32_t command, uint32_t length, Bytes data) {
  Frame f = Head(command);
  // The length is not cut along with the data, so it can exceed the 16 bytes sent.
  EncodeLE32(f.data() + frame::kCountedLength, length);
  PutField(f, frame::kCountedData, frame::kCountedDataSize, data);
  return f;
}

size_t AnswerBytesNeeded(Bytes received) {
  if (received.size() < frame::kAnswerData) return frame::kAnswerData;
  uint32_t n = DecodeLE32(received.data() + frame::kLength);
  // N = 5 gives 24 + 5 = 29. Signature and marker are not looked at here; AnswerData checks them.
  return frame::kAnswerData + std::min<size_t>(n, frame::kAnswerDataMax);
}

std::optional<Bytes> AnswerData(Bytes received) {
  if (received.size() < frame::kAnswerData) return std::nullopt;
  if (std::memcmp(received.data(), frame::kSignature.data(), frame::kSignatureSize) != 0) return std::nullopt;
  if (DecodeLE32(received.data() + frame::kMarker) != frame::kMarkerValue) return std::nullopt;
  uint32_t n = DecodeLE32(received.data() + frame::kLength);
  if (n > frame::kAnswerDataMax) return std::nullopt;
  if (received.size() < frame::kAnswerData + n) return std::nullopt;
  return received.subspan(frame::kAnswerData, n);
}

}  // namespace family4xx
