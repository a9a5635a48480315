// Play, Stop and FrameRate: the start and end of the live video.
#include "control/gif89a3.h"
#include "platform/sys/clock.h"
#include "session/stream_thread.h"
#include "state/mode_wait.h"

// The pipeline's view of the session (also used by window message 101).
session::PipelineParts PipelinePartsOf(CGif89a3& c);

namespace {

constexpr int32_t kPlaying = 5, kStopAsked = 1, kEnded = 2;
constexpr int kStopPolls = 300;  // Stop waits 300 x 100 ms for the thread
constexpr int kStopPollMs = 100;
constexpr intptr_t kNoticeStopTimeout = 4;
// Play after a Stop that gave up: how long it waits for the old thread.
constexpr int kOldStreamWaitMs = 3000;

session::StreamParts StreamPartsOf(CGif89a3& c) {
  return {c.conn, c.cred, c.links, c.clock_io, c.video, c.pictures, c.rec, PipelinePartsOf(c)};
}

}  // namespace

session::PipelineParts PipelinePartsOf(CGif89a3& c) {
  return {c.video, c.pictures, c.motion, c.snapshots, c.rec, c.cred.AuthType, c.m_hWnd, c.conn.clock};
}

HRESULT CGif89a3::Play() {
  if (m_hWnd.load() == 0) return S_OK;
  const int32_t before = video.m_nPlayState.load();
  if (before == kPlaying) return S_OK;
  auto& w = video.workers;
  // Never two streams on one connection: an earlier thread (one that Stop
  // gave up on) must have ended first.
  if (w.HasStream()) {
    if (!w.WaitEnded(kOldStreamWaitMs)) return S_OK;
    w.JoinStream();
  }
  video.m_nPlayState = kPlaying;
  // Only this thread could settle TCPMode, so the wait is bounded; when the
  // mode stays unknown nothing starts and the state is as before.
  if (!session::WaitForSettledMode(conn)) {
    video.m_nPlayState = before;
    return S_OK;
  }
  video.Status = 1;
  int32_t mode = conn.TCPMode.load();
  w.StartStream([parts = StreamPartsOf(*this), mode] { session::RunStream(parts, mode); });
  return S_OK;
}

HRESULT CGif89a3::Stop() {
  if (video.m_nPlayState.load() != kPlaying) return S_OK;
  auto& w = video.workers;
  video.m_nPlayState = kStopAsked;
  w.Wake();
  for (int polls = 0;; ++polls) {
    if (video.m_nPlayState.load() == kEnded) break;
    if (polls > kStopPolls) {
      win::PostMessage(video.MainhWnd.load(), win::WM_USER, uintptr_t(video.CtrlIndex.load()),
                       kNoticeStopTimeout);
      video.m_nPlayState = kStopAsked;
      break;
    }
    if (video.Status.load() == 0) break;
    // Woken at once when the thread reports its end.
    w.WaitFor(kStopPollMs, [this] { return video.m_nPlayState.load() == kEnded; });
    if (video.m_nPlayState.load() != kEnded) video.m_nPlayState = kStopAsked;
  }
  // A thread past its loop has only its last steps left: join it, so Status
  // below is the last word.
  if (video.m_nPlayState.load() == kEnded) w.JoinStream();
  video.Status = 0;
  return S_OK;
}

HRESULT CGif89a3::get_FrameRate(double* pVal) {
  if (!pVal) return E_POINTER;
  uint32_t now = conn.clock->TickCount();
  uint32_t elapsed = now - video.m_dwFrameRateStart.load();
  // Two reads within one millisecond: no interval to measure, so the last
  // value stands and the count keeps running into the next read.
  if (elapsed != 0) {
    video.FrameRate = double(video.m_nFrameCount.exchange(0)) / double(elapsed) * 1000.0;
    video.m_dwFrameRateStart = now;
  }
  *pVal = video.FrameRate.load();
  return S_OK;
}
