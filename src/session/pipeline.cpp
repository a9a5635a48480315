// One run of the picture pipeline, step by step:
//  1 the window's drawing surface   2 JPEG information   3 count
//  4 decode   5 rotate   6 mirror   7 motion   8 date stamp   9 display
// 10 snapshot   11 recording   12 clean-up.
#include "session/pipeline.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/gdi/window_surface.h"
#include "platform/image/jpeg.h"
#include "platform/image/transform.h"
#include "platform/sys/clock.h"
#include "session/date_stamp.h"
#include "session/motion.h"
#include "session/recording_step.h"

namespace session {

struct PipelineBuffers::Impl {
  std::vector<uint8_t> jpeg;       // the stored picture's copy (message 101 runs)
  image::Dib picture;              // decoded picture; after rotation the rotated one
  image::Dib rotated;              // rotation target; swapped with `picture`
  gdi::Surface stamp;              // memory context + compatible bitmap of the stamp
  std::vector<uint8_t> unstamped;  // what the stamp draws over, for the reference
};

PipelineBuffers::PipelineBuffers() : impl_(new Impl) {}
PipelineBuffers::~PipelineBuffers() = default;

namespace {

constexpr int kJpegQuality = 100;

// The motion reference of every session is touched only here; runs on the
// stream thread and on a message-101 thread may overlap.
std::mutex g_motion_mu;

void Notify(const LiveVideo& video, uint32_t message) {
  win::PostMessage(video.MainhWnd.load(), message, uintptr_t(uint32_t(video.CtrlIndex.load())), 0);
}

void CountPicture(LiveVideo& video) {
  int32_t n = video.m_nFrameCount.load();
  while (!video.m_nFrameCount.compare_exchange_weak(n, n + 1 >= 65530 ? 0 : n + 1)) {
  }
}

// The part of the picture the stamp may change: from the box's top-left
// corner (cut to the picture) to the picture's bottom-right.
Rect StampArea(int32_t w, int32_t h) {
  const Rect box = StampBox(w, h);
  return Rect{std::max(box.left, 0), std::max(box.top, 0), w, h};
}

// Step 8.
void StampStep(LiveVideo& video, image::Dib& pic, gdi::Surface& bitmap) {
  const int32_t mode = video.DisplayDateMode.load();
  if (mode <= 0) return;
  switch (DrawDateStamp(pic, mode, sys::GetLocalTime(), bitmap)) {
    case StampOutcome::kNoSurface:
      video.DisplayDateMode = 0;  // the host must set it again
      return;
    case StampOutcome::kNotCopiedBack:
      for (int i = 0; i < 3; ++i) {
        if (i) sys::Sleep(100);
        gdi::MessageBeep(0xFFFFFFFF);
      }
      return;
    case StampOutcome::kDrawn:
    case StampOutcome::kNotCopiedIn:
      return;
  }
}

// Step 9: the picture scaled to PreviewWidth x PreviewHeight, drawn 1:1 at
// the window's top-left and clipped to it. Scaling goes straight into the
// window's pixels, so only the visible part is computed.
void DisplayStep(LiveVideo& video, win::HWND hwnd, const image::Dib& pic) {
  if (!video.presented.load(std::memory_order_relaxed)) return;  // nobody would see it
  const int32_t pw = video.PreviewWidth.load(), ph = video.PreviewHeight.load();
  if (pw <= 0 || ph <= 0) return;  // the display image cannot be made
  if (uint64_t(DibStride(pw, pic.bits())) * uint64_t(ph) > image::Dib::kMaxBytes) return;
  if (hwnd == 0) return;
  auto surface = gdi::FindWindowSurface(hwnd);
  if (!surface) {
    if (!win::IsWindow(hwnd)) return;
    surface = gdi::GetOrCreateWindowSurface(hwnd, pw, ph);
  }
  surface->Update([&](gdi::Surface& s) {
    gdi::StretchDIBits(s, 0, 0, pw, ph, pic.header(), pic.palette(), pic.pixels());
  });
}

// The stamp area's rows of the picture, saved before the stamp or put back
// after it.
void CopyStampArea(image::Dib& pic, std::vector<uint8_t>& saved, bool restore) {
  const Rect a = StampArea(pic.width(), pic.height());
  const size_t bpp = size_t(pic.bytes_per_pixel());
  const size_t left = size_t(a.left) * bpp, n = size_t(a.right - a.left) * bpp;
  if (!restore) saved.resize(n * size_t(a.bottom - a.top));
  uint8_t* keep = saved.data();
  for (int32_t y = a.top; y < a.bottom; ++y, keep += n) {
    uint8_t* row = pic.top_row(y) + left;
    if (restore)
      std::memcpy(row, keep, n);
    else
      std::memcpy(keep, row, n);
  }
}

// Step 12 for a compared picture: its buffer, with the stamp taken off
// again, becomes the reference, and the old reference's buffer the next
// picture's.
void HandOverAsReference(Motion& m, image::Dib& pic, std::vector<uint8_t>& unstamped) {
  CopyStampArea(pic, unstamped, true);
  std::lock_guard<std::mutex> lock(g_motion_mu);
  if (m.m_byMotionRef.size() >= pic.size_bytes())
    pic.SwapPixels(m.m_byMotionRef);
  else  // the compared bytes fit the reference (it holds at least kRefSize)
    std::memcpy(m.m_byMotionRef.data(), pic.pixels(),
                size_t(pic.width()) * size_t(pic.height()) * size_t(pic.bytes_per_pixel()));
}

}  // namespace

bool MotionStep(PipelineParts& p, const image::Dib& pic, uint32_t now, bool* hand_over) {
  Motion& m = p.motion;
  const int32_t mode = m.MotionDetectMode.load();
  std::lock_guard<std::mutex> lock(g_motion_mu);
  if (hand_over) *hand_over = false;
  if (mode <= 0) {
    m.m_bMotionRefValid = 0;
    return true;
  }
  bool show = true;
  // A reference that holds a smaller picture's buffer grows back first.
  if (m.m_byMotionRef.size() < Motion::kRefSize) m.m_byMotionRef.resize(Motion::kRefSize);
  // Rows of width x bytes-per-pixel bytes from the start of the pixels (the
  // comparison never skipped the row padding); grey pictures compare one byte
  // per pixel with the same pattern.
  auto compare = [&] {
    if (hand_over)
      return MotionCompareOnly(pic.pixels(), pic.size_bytes(), m.m_byMotionRef.data(), m.m_byMotionRef.size(),
                               pic.width(), pic.height(), m.MotionSensitivity.load(), pic.bytes_per_pixel(),
                               hand_over);
    return MotionCompare(pic.pixels(), pic.size_bytes(), m.m_byMotionRef.data(), m.m_byMotionRef.size(),
                         pic.width(), pic.height(), m.MotionSensitivity.load(), pic.bytes_per_pixel());
  };
  if (m.m_bMotionRefValid == 1) {
    if (compare()) {
      if (mode & 1) gdi::MessageBeep(0xFFFFFFFF);
      if (mode & 2) Notify(p.video, kMsgMotion);
      if (mode & 8) {
        image::SaveJpegFile(p.snapshots.EMailFileName.get(), pic, kJpegQuality);  // before the stamp
        Notify(p.video, kMsgMotionSaved);
      }
      m.m_dMotionTick = now;
    } else if (mode & 4) {
      show = false;
    }
  } else {
    compare();  // loads the reference; its answer is ignored
    m.m_bMotionRefValid = 1;
    m.m_dMotionTick = now;
  }
  // One picture a second all the same (motion-only recording). Tick counts
  // are compared modulo 2^32 so the rule survives the counter's wrap.
  if (uint32_t(now - uint32_t(m.m_dMotionTick)) >= 1000) {
    m.m_dMotionTick = now;
    show = true;
  }
  return show;
}

void RunPicturePipeline(PipelineParts& p, const uint8_t* jpeg, size_t len, PipelineBuffers& scratch) {
  PipelineBuffers::Impl& s = scratch.impl();
  const win::HWND hwnd = p.window.load();  // 1

  image::JpegInfo info;  // 2
  if (image::ReadJpegInfo(jpeg, len, &info) != image::Status::kOk) return;
  CountPicture(p.video);  // 3

  do {
    image::Dib& pic = s.picture;  // 4
    if (pic.Allocate(info.width, info.height, info.bits) != image::Status::kOk) break;
    if (image::DecodeJpeg(jpeg, len, info, pic) != image::Status::kOk) break;

    image::TurnAndMirror(p.video.RotateAngle.load(), p.video.Mirror.load() == 1, pic, s.rotated);  // 5, 6

    bool hand_over = false;
    const bool show = MotionStep(p, pic, p.clock->TickCount(), &hand_over);  // 7
    if (hand_over) CopyStampArea(pic, s.unstamped, false);  // the reference must not carry the stamp
    StampStep(p.video, pic, s.stamp);                       // 8
    if (StreamObserver* o = p.video.observer.load(std::memory_order_acquire); o && o->WantsDisplayed())
      o->OnDisplayed(pic);
    DisplayStep(p.video, hwnd, pic);  // 9

    // 10. Taking the request before writing means a Capture that arrives
    // while the file is written asks for the next picture instead of being
    // lost.
    if (p.snapshots.m_bCaptureRequest.exchange(0) == 1) {
      image::SaveJpegFile(p.snapshots.m_sCaptureFile.get(), pic, kJpegQuality);
      Notify(p.video, kMsgCaptured);
    }

    // 11. Recording (owned by the recorder): the picture's header, palette
    // and bottom-up rows, and whether motion-only recording takes it.
    RecordingStep(p.rec, p.video, p.auth_type.load(), pic.header(), pic.palette(), pic.pixels(), show);

    if (hand_over) HandOverAsReference(p.motion, pic, s.unstamped);  // 12
  } while (false);

  p.rec.m_bWritingFrame = 0;  // 12; the images stay in `scratch` for the next run
}

void RunStoredPicturePipeline(PipelineParts& p, PipelineBuffers& scratch) {
  std::vector<uint8_t>& copy = scratch.impl().jpeg;
  size_t len;
  {
    std::lock_guard<std::mutex> lock(p.pictures.mu);
    len = std::min(p.pictures.jpeg_len, PictureBuffers::kJpegSize);
    if (copy.size() < len) copy.resize(PictureBuffers::kJpegSize);
    if (len) std::memcpy(copy.data(), p.pictures.m_byJpeg.get(), len);
  }
  RunPicturePipeline(p, copy.data(), len, scratch);
}

}  // namespace session
