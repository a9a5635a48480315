// The stream thread: fetches the camera's pictures for as long as
// m_nPlayState stays 5 and runs the picture pipeline on each, in line.
// TCPMode 1 (as Play found it) reads the HTTP picture stream of
// "/VIDEO.CGI"; any other mode speaks the TCP picture protocol.
//
// Failures never reach the host: the thread reconnects (after 2000 ms on the
// HTTP stream, 1000 ms after a failed HTTP connect, 100 ms on the TCP
// protocol) until Stop. It waits in poll() and on the workers' wake-up, so a
// stalled camera costs no processor time and Stop is seen at once.
//
// Ending, in this order: the transport's own closing (TCP: "1111" on the
// picture and the real-time connection, then both closed), the picture
// connection closed and a redraw asked of the control's window (WM_PAINT),
// m_nPlayState = 2, an open recording closed, Status = 0.
#pragma once
#include <cstdint>

#include "session/pipeline.h"
#include "session/recording_state.h"
#include "session/video_state.h"
#include "state/clock_io_state.h"
#include "state/connection_state.h"
#include "state/connections.h"

namespace session {

// The session parts the stream thread uses; all must outlive it.
struct StreamParts {
  Connection& conn;
  Credentials& cred;
  Connections& links;
  ClockIo& clock;
  LiveVideo& video;
  PictureBuffers& pictures;
  RecordingState& rec;
  PipelineParts pipeline;
};

// How long an HTTP stream may stay silent: m_lConnectTimeout x 2 seconds.
// A camera that closes the connection is reconnected after the pause
// without waiting this out.
inline constexpr uint32_t kSilenceFactorMs = 2000;
inline constexpr uint32_t kHttpReconnectPauseMs = 2000;
inline constexpr uint32_t kHttpConnectRetryMs = 1000;
inline constexpr uint32_t kTcpReconnectPauseMs = 100;
// After "1111", how long the camera may take to finish a picture under way
// and close before the connection is closed anyway.
inline constexpr int kEndOfStreamWaitMs = 300;
// Longest single wait of an idle stream before it looks at the recording and
// Status again (the stream looks at them at every turn of its loop).
inline constexpr int kTurnMs = 250;
inline constexpr size_t kReceiveChunk = 16384;

// The thread body. `mode` is TCPMode as Play saw it.
void RunStream(StreamParts parts, int32_t mode);

// One picture from either transport: HandOnPicture, then (unless the
// workers' skip_pipeline seam is set) the pipeline on the thread's scratch,
// under the workers' pipeline lock.
void DeliverPicture(StreamParts& parts, const uint8_t* bytes, size_t len, PipelineBuffers& scratch);

}  // namespace session
