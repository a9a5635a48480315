// Snapshots outside the pipeline: handing a received picture on to the
// picture buffers, copying the last picture out (CaptureEx), and the capture
// buffers a host registers for CaptureEx.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "session/video_state.h"

namespace session {

// Handing a picture on (stream thread, both transports): copies the bytes to
// m_byJpeg (at most 160000; jpeg_len is set) and, bracketed by
// m_bLastJpegBusy = 1 .. 0 and under pictures.mu, to m_byLastJpeg with its
// count in m_lLastJpegLen. A picture longer than m_byLastJpeg (100000 bytes)
// leaves m_byLastJpeg and m_lLastJpegLen as they were: CaptureEx then still
// returns the previous whole picture rather than a cut one.
void HandOnPicture(PictureBuffers& pictures, const uint8_t* bytes, size_t len);

// How long CaptureEx waits for the first picture (m_bLastJpegBusy starts at 1)
// or for a rewrite in progress before it reports 0.
constexpr int kCaptureWaitMs = 3000;

// Copies the last picture into `out`. Waits up to wait_ms while
// m_bLastJpegBusy is 1 (sleeping in short steps, not spinning). Returns the
// byte count copied; 0 when no picture came in time, none is stored, or `out`
// is smaller than the picture (then nothing is copied).
long CopyLastPicture(PictureBuffers& pictures, std::span<uint8_t> out, int wait_ms = kCaptureWaitMs);

// CaptureEx's buffers. The automation member takes a LONG "address"; we never
// write through a number. A C++ host registers a buffer it owns under a token
// and passes the token as BufAddr. The buffer must stay valid until it is
// unregistered. Tokens are process-wide; registering again under a token
// replaces the buffer. Token 0 (a null address) and empty buffers are
// refused (false).
bool RegisterCaptureBuffer(int32_t token, std::span<uint8_t> buffer);
void UnregisterCaptureBuffer(int32_t token);

// The member's work. An unknown token: known_token false (the member returns
// E_INVALIDARG and pVal 0). A known token: value is the byte count copied, or
// 0 when BufLen is below the picture's length, BufLen exceeds the registered
// buffer, or no picture came within wait_ms.
struct CaptureExResult {
  bool known_token;  // false: BufAddr names no registered buffer
  long value;        // pVal: bytes copied or 0
};
CaptureExResult CaptureToRegistered(PictureBuffers& pictures, int32_t token, int32_t buf_len,
                                    int wait_ms = kCaptureWaitMs);

}  // namespace session
