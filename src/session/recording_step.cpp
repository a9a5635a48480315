#include "session/recording_step.h"

#include <optional>
#include <string>

#include "platform/sys/debug.h"
#include "platform/win/window.h"
#include "session/recording_slot.h"

namespace session {

namespace {

void Notify(const LiveVideo& video, intptr_t lparam) {
  win::PostMessage(video.MainhWnd.load(), win::WM_USER, uintptr_t(uint32_t(video.CtrlIndex.load())), lparam);
}

// Closes the open file and counts nothing more (the caller holds engine_mu).
void CloseFile(RecordingState& rec) {
  rec.AVIBytesWritten = 0;
  rec.recorder.ReleaseEngine();
  rec.RecordingInit = 0;
  rec.noted_format_change = false;  // the debug lines are once per recording
  rec.noted_free_space_unknown = false;
  rec.noted_fast_camera = false;
}

// The free-space rule: short when the file system that holds `path` has
// fewer free bytes than MinDiskSpace megabytes. MinDiskSpace 0 (or below)
// switches the check off. When the free space cannot be read, recording
// goes on (a debug line says so, once per file): a failing query must not
// stop a recording that the file system may well hold.
bool SpaceShort(RecordingState& rec, const std::string& path) {
  const int64_t need = int64_t(rec.MinDiskSpace.load()) * 1048576;
  if (need <= 0) return false;
  std::optional<uint64_t> free = rec.env.FreeBytes ? rec.env.FreeBytes(path) : std::nullopt;
  if (!free) {
    if (!rec.noted_free_space_unknown) {
      sys::OutputDebugString("CAVIGenerator: free space unknown for \"" + path + "\"; recording goes on");
      rec.noted_free_space_unknown = true;
    }
    return false;
  }
  return *free < uint64_t(need);
}

// The header of a picture as the recorder keeps it: the image size filled
// in when the picture leaves it 0. False when the picture cannot be
// recorded (bits, size, or a buffer smaller than its rows).
bool RecordableHeader(const BITMAPINFOHEADER& bmi, BITMAPINFOHEADER* out) {
  if (bmi.biWidth <= 0 || bmi.biHeight == 0 || bmi.biHeight == INT32_MIN) return false;
  if (bmi.biBitCount != 24 && bmi.biBitCount != 8) return false;
  if (bmi.biCompression != 0) return false;
  const uint64_t rows = uint64_t(DibStride(bmi.biWidth, bmi.biBitCount)) *
                        uint64_t(bmi.biHeight < 0 ? -int64_t(bmi.biHeight) : bmi.biHeight);
  if (rows > 0x7FFFFFFF) return false;
  if (bmi.biSizeImage != 0 && bmi.biSizeImage < rows) return false;
  *out = bmi;
  out->biSize = sizeof(BITMAPINFOHEADER);
  out->biPlanes = 1;
  out->biSizeImage = uint32_t(rows);
  return true;
}

bool SameFormat(const BITMAPINFOHEADER& a, const BITMAPINFOHEADER& b) {
  return a.biWidth == b.biWidth && a.biHeight == b.biHeight && a.biBitCount == b.biBitCount &&
         a.biSizeImage == b.biSizeImage;
}

// The slot of the picture being written on the 30-slot time line
// (RecordingSlot: at most one slot ahead of the clock), or none when the
// picture is left out.
std::optional<int32_t> NextSlot(RecordingState& rec) {
  CAVIGenerator& gen = rec.recorder;
  int64_t now = 0;
  int64_t slot;
  if (rec.env.QueryPerformanceCounter && rec.env.QueryPerformanceCounter(&now) && gen.m_liFreq > 0) {
    __int128 elapsed = __int128(now) - gen.m_liStart;
    if (elapsed < 0) elapsed = -elapsed;
    __int128 s = elapsed * 30 / gen.m_liFreq;
    slot = s > INT32_MAX - 1 ? INT32_MAX - 1 : int64_t(s);
    // The first picture of the file takes slot 1.
    const std::optional<int64_t> placed =
        gen.m_nLastSlot == 0 ? std::optional<int64_t>(1) : RecordingSlot(slot, gen.m_nLastSlot);
    if (!placed) {
      if (!rec.noted_fast_camera) {
        sys::OutputDebugString(
            "CAVIGenerator: more than 30 pictures a second; the first of each slot is kept");
        rec.noted_fast_camera = true;
      }
      return std::nullopt;
    }
    slot = *placed;
  } else {
    slot = int64_t(gen.m_nSlot) + 1;
    if (gen.m_nLastSlot >= slot) slot = int64_t(gen.m_nLastSlot) + 1;
  }
  return slot > INT32_MAX ? INT32_MAX : int32_t(slot);
}

// Opens the file at the first picture of a recording.
void OpenFile(RecordingState& rec, LiveVideo& video, const BITMAPINFOHEADER& bmi, const RGBQUAD* palette) {
  CAVIGenerator& gen = rec.recorder;
  int64_t freq = 0, now = 0;
  if (!(rec.env.QueryPerformanceFrequency && rec.env.QueryPerformanceFrequency(&freq) && freq > 0 &&
        rec.env.QueryPerformanceCounter && rec.env.QueryPerformanceCounter(&now))) {
    Notify(video, kNoticeNoCounter);
    gen.m_nSlot = 0;
    gen.m_nLastSlot = 0;
    rec.Recording = 0;
    return;
  }
  BITMAPINFOHEADER header;
  bool recordable = RecordableHeader(bmi, &header);
  if (recordable) {
    gen.SetPath(rec.AVIFileName.get());
    gen.SetFps(30);
    gen.SetFormat(header);
    gen.SetPalette(header.biBitCount == 8 ? palette : nullptr);
  }
  if (recordable && gen.OpenEngine(rec.KBytesPerSecond.load())) {
    rec.file.frames = 0;
    rec.file.bytes = 0;
    rec.file.last_slot = 0;
    rec.file.number.fetch_add(1);
    rec.RecordingInit = 1;
    video.Status = 2;
    rec.AVIBytesWritten = 0;
    gen.m_nSlot = 0;
    gen.m_nLastSlot = 0;
    gen.m_liStart = now;
    gen.m_liFreq = freq;
    return;
  }
  // Recording stays 1: the next picture tries again.
  Notify(video, kNoticeOpenFailed);
  rec.AVIBytesWritten = 0;
  gen.ReleaseEngine();
}

void WritePicture(RecordingState& rec, LiveVideo& video, const BITMAPINFOHEADER& bmi, const uint8_t* pixels) {
  CAVIGenerator& gen = rec.recorder;
  BITMAPINFOHEADER header;
  if (!pixels || !RecordableHeader(bmi, &header) || !SameFormat(header, gen.m_bmiFormat)) {
    if (!rec.noted_format_change) {
      sys::OutputDebugString("CAVIGenerator: picture size or format differs from the file's; not recorded");
      rec.noted_format_change = true;
    }
    return;
  }
  const std::optional<int32_t> next = NextSlot(rec);
  if (!next) return;
  const int32_t slot = *next;
  gen.m_nSlot = slot;
  gen.m_nLastSlot = slot;
  if (slot <= 0) return;
  int32_t bytes = 0;
  if (!gen.WriteFrame(pixels, &bytes, slot)) {
    rec.Recording = 0;
    if (rec.RecordingInit == 1) CloseFile(rec);
    video.Status = 1;
    Notify(video, kNoticeWriteFailed);
    return;
  }
  rec.file.frames.fetch_add(1);
  rec.file.bytes.fetch_add(uint64_t(bytes));
  rec.file.last_slot = slot;
  if (rec.AVIBytesWritten.fetch_add(bytes) + int64_t(bytes) > kMaxAviBytes) {
    rec.Recording = 0;
    if (rec.RecordingInit == 1) CloseFile(rec);
    video.Status = 1;
    Notify(video, kNoticeSizeLimit);
  }
}

}  // namespace

void RecordingStep(RecordingState& rec, LiveVideo& video, int32_t auth_type, const BITMAPINFOHEADER& bmi,
                   const RGBQUAD* palette, const uint8_t* pixels, bool show) {
  std::lock_guard<std::mutex> lock(rec.engine_mu);
  // 1. While recording into an open file: the file's own file system must
  // keep MinDiskSpace free.
  if (rec.Recording == 1 && rec.RecordingInit == 1 && auth_type == 0) {
    if (SpaceShort(rec, rec.recorder.m_szPath)) {
      rec.Recording = 0;
      Notify(video, kNoticeDiskShort);
    }
  }
  // 2. Open at the first picture, then write.
  if (rec.Recording == 1) {
    rec.m_bWritingFrame = 1;
    if (rec.RecordingInit == 0) {
      if (auth_type == 0 && SpaceShort(rec, rec.AVIFileName.get())) {
        rec.Recording = 0;
        Notify(video, kNoticeDiskShortAtStart);
        rec.m_bWritingFrame = 0;
        return;
      }
      OpenFile(rec, video, bmi, palette);
    }
    if (rec.RecordingInit == 1 && show) WritePicture(rec, video, bmi, pixels);
  }
  // 3. Stopped (by the host, a limit or a failure): close the file.
  if (rec.Recording != 1) {
    if (rec.RecordingInit == 1) CloseFile(rec);
    video.Status = 1;
  }
  // 4.
  rec.m_bWritingFrame = 0;
}

void CloseStoppedRecording(RecordingState& rec, LiveVideo& video) {
  if (rec.Recording.load() != 0) return;
  if (rec.RecordingInit.load() == 1) {
    std::lock_guard<std::mutex> lock(rec.engine_mu);
    if (rec.Recording.load() == 0 && rec.RecordingInit.load() == 1) CloseFile(rec);
  }
  video.Status = 1;
}

void CloseRecording(RecordingState& rec) {
  std::lock_guard<std::mutex> lock(rec.engine_mu);
  rec.Recording = 0;
  if (rec.RecordingInit.load() == 1 || rec.recorder.IsOpen()) CloseFile(rec);
}

void StopRecordingNow(RecordingState& rec, LiveVideo& video) {
  std::lock_guard<std::mutex> lock(rec.engine_mu);
  if (rec.RecordingInit.load() == 1) CloseFile(rec);
  rec.RecordingInit = 0;
  rec.Recording = 0;
  video.Status = 1;
}

}  // namespace session
