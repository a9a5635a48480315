// Window messages the control reacts to.
#include "control/gif89a3.h"
#include "session/pipeline.h"

session::PipelineParts PipelinePartsOf(CGif89a3& c);

namespace {
constexpr uint32_t kMsgPicture = 101;  // run the pipeline once on m_byJpeg
}

intptr_t CGif89a3::WindowProc(uint32_t message, uintptr_t, intptr_t) {
  switch (message) {
    case win::WM_PAINT:
      session::PaintWindow(m_hWnd.load(), video.m_bUserMode.load() != 0);
      return 0;
    case win::WM_DESTROY:
      Stop();
      return 0;
    case win::WM_ERASEBKGND:
      return 1;  // nothing is erased: the picture covers the window
    case kMsgPicture: {
      cred.AuthType = 0;
      // One run on a thread of its own, with its own scratch; the picture is
      // copied out of m_byJpeg under the buffers' lock, and the run holds the
      // pipeline lock, so it never overlaps the stream thread's run.
      auto& w = video.workers;
      w.StartOnce([this, &w] {
        session::PipelineParts parts = PipelinePartsOf(*this);
        session::PipelineBuffers scratch;
        std::lock_guard<std::mutex> lock(w.pipeline_mu);
        session::RunStoredPicturePipeline(parts, scratch);
      });
      return 1;
    }
    default:
      return 0;
  }
}
