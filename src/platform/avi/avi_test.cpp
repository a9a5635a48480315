#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/avi/avifile.h"
#include "platform/avi/mp43_writer.h"
#include "platform/avi/probe_testing.h"
#include "platform/image/bitmap_info.h"
#include "platform/sys/debug.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

namespace fs = std::filesystem;
using namespace avi;

struct TempDir {
  fs::path dir;
  TempDir() {
    char tmpl[] = "/tmp/tavik_avi_XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(dir); }
  std::string operator/(const char* name) const { return (dir / name).string(); }
};

BITMAPINFOHEADER Header(int w, int h, int bits) {
  BITMAPINFOHEADER b;
  b.biWidth = w;
  b.biHeight = h;
  b.biBitCount = uint16_t(bits);
  b.biSizeImage = DibStride(w, uint16_t(bits)) * uint32_t(h < 0 ? -h : h);
  return b;
}

// The recorder's way through the API: file, raw stream, compressed stream,
// format. Releases in the recorder's order unless told otherwise.
struct Recorder {
  PAVIFILE file = nullptr;
  PAVISTREAM raw = nullptr, codec = nullptr;
  HRESULT open_hr = AVIERR_OK;

  Recorder(const std::string& path, const std::vector<uint8_t>& format, const void* parms, uint32_t cb_parms,
           FOURCC handler = MakeFourCC('m', 'p', '4', '3')) {
    open_hr = AVIFileOpenA(&file, path.c_str(), OF_CREATE | OF_WRITE | OF_SHARE_EXCLUSIVE, nullptr);
    if (FAILED(open_hr)) return;
    BITMAPINFOHEADER b;
    std::memcpy(&b, format.data(), sizeof b);
    AVISTREAMINFOA si;
    si.fccType = streamtypeVIDEO;
    si.dwScale = 1;
    si.dwRate = 30;
    si.dwSuggestedBufferSize = b.biSizeImage;
    si.rcFrame = {0, 0, b.biWidth, b.biHeight};
    if (FAILED(open_hr = AVIFileCreateStreamA(file, &raw, &si))) return;
    AVICOMPRESSOPTIONS o;
    o.fccHandler = handler;
    o.dwFlags = AVICOMPRESSF_VALID;
    o.lpParms = parms;
    o.cbParms = cb_parms;
    if (FAILED(open_hr = AVIMakeCompressedStream(&codec, raw, &o, nullptr))) return;
    open_hr = AVIStreamSetFormat(codec, 0, format.data(), int32_t(format.size()));
  }
  HRESULT Write(int slot, const std::vector<uint8_t>& px, int32_t* bytes = nullptr) {
    int32_t b = 0;
    HRESULT hr = AVIStreamWrite(codec, slot, 1, px.data(), int32_t(px.size()), AVIIF_KEYFRAME, nullptr, &b);
    if (bytes) *bytes = b;
    return hr;
  }
  void Release() {
    if (raw) AVIStreamRelease(raw);
    if (codec) AVIStreamRelease(codec);
    if (file) AVIFileRelease(file);
    raw = codec = nullptr;
    file = nullptr;
  }
  ~Recorder() { Release(); }
};

std::vector<uint8_t> Format(const BITMAPINFOHEADER& b, const std::vector<RGBQUAD>& palette = {}) {
  std::vector<uint8_t> f(sizeof b + palette.size() * 4);
  std::memcpy(f.data(), &b, sizeof b);
  if (!palette.empty()) std::memcpy(f.data() + sizeof b, palette.data(), palette.size() * 4);
  return f;
}

// A picture whose upper half (as seen) is colour `top` and lower half
// `bottom`, stored bottom row first. For 8 bits the colours are indices.
std::vector<uint8_t> TwoBands(const BITMAPINFOHEADER& b, uint32_t top, uint32_t bottom) {
  std::vector<uint8_t> px(b.biSizeImage);
  const uint32_t stride = DibStride(b.biWidth, b.biBitCount);
  const int h = b.biHeight < 0 ? -b.biHeight : b.biHeight;
  for (int row = 0; row < h; ++row) {  // stored row 0: the bottom row, or the top for negative heights
    uint32_t c = (row < h / 2) == (b.biHeight > 0) ? bottom : top;
    uint8_t* p = px.data() + row * stride;
    for (int x = 0; x < b.biWidth; ++x) {
      if (b.biBitCount == 24) {  // stored blue, green, red
        p[3 * x] = uint8_t(c);
        p[3 * x + 1] = uint8_t(c >> 8);
        p[3 * x + 2] = uint8_t(c >> 16);
      } else {
        p[x] = uint8_t(c);
      }
    }
  }
  return px;
}

// The first decoded frame as RGB24, top row first.
std::vector<uint8_t> DecodeFirstFrame(const std::string& path) {
  std::string raw = probe::Run("ffmpeg -nostdin -v error -i " + probe::Quote(path) +
                               " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
  return std::vector<uint8_t>(raw.begin(), raw.end());
}

bool Near(const uint8_t* rgb, uint32_t colour_0x00RRGGBB, int tol = 24) {
  int r = (colour_0x00RRGGBB >> 16) & 0xFF, g = (colour_0x00RRGGBB >> 8) & 0xFF, b = colour_0x00RRGGBB & 0xFF;
  return std::abs(rgb[0] - r) <= tol && std::abs(rgb[1] - g) <= tol && std::abs(rgb[2] - b) <= tol;
}

TEST(Mp43State, DataRateBlockAndQualityBlock) {
  struct Case {
    uint8_t byte14;
    int64_t bit_rate;
  } cases[] = {{0x49, 400000},  {0x59, 800000},  {0x69, 1600000},
               {0x79, 3200000}, {0x89, 6400000}, {0x99, 12800000}};
  for (const Case& c : cases) {
    uint8_t block[120] = {};
    block[14] = c.byte14;
    Mp43Settings s = Mp43SettingsFromState(block, sizeof block);
    EXPECT_EQ(s.bit_rate, c.bit_rate) << std::hex << int(c.byte14);
  }
  int32_t q75 = 75, q100 = 100, q0 = 0;
  EXPECT_EQ(Mp43SettingsFromState(&q75, 4).bit_rate, 0);
  EXPECT_EQ(Mp43SettingsFromState(&q75, 4).qscale, 9);
  EXPECT_EQ(Mp43SettingsFromState(&q100, 4).qscale, 2);
  EXPECT_EQ(Mp43SettingsFromState(&q0, 4).qscale, 31);
  // Blocks that name no rate fall back to the default quality.
  uint8_t odd[120] = {};
  odd[14] = 0x4A;
  EXPECT_EQ(Mp43SettingsFromState(odd, sizeof odd).bit_rate, 0);
  EXPECT_EQ(Mp43SettingsFromState(nullptr, 0).qscale, 9);
}

// Frames at slots with gaps: the file keeps the gaps as empty samples, every
// stored frame is a key frame at its slot, and the picture reads the right
// way up in its colours.
TEST(AviFile, SlotsColoursAndFormats) {
  struct Case {
    const char* name;
    int width, height, bits;
    bool grey_palette;
    uint32_t top, bottom;          // 0x00RRGGBB, or the index for 8 bits
    uint32_t top_rgb, bottom_rgb;  // what the decoder should show
  } cases[] = {
      {"bgr24", 640, 480, 24, false, 0x00FF00, 0x0000FF, 0x00FF00, 0x0000FF},
      {"odd_size", 321, 241, 24, false, 0xFF0000, 0xFFFFFF, 0xFF0000, 0xFFFFFF},
      {"grey8", 320, 240, 8, true, 200, 30, 0xC8C8C8, 0x1E1E1E},
      {"palette8", 160, 120, 8, false, 1, 2, 0xFF0000, 0x0000FF},
      {"top_down", 160, -120, 24, false, 0xFFFF00, 0x000000, 0xFFFF00, 0x000000},
  };
  const int slots[] = {1, 3, 6, 9, 10, 11, 20};
  TempDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = tmp / (std::string(c.name) + ".avi").c_str();
    BITMAPINFOHEADER b = Header(c.width, c.height, c.bits);
    std::vector<RGBQUAD> pal;
    if (c.bits == 8) {
      pal.resize(256);
      for (int i = 0; i < 256; ++i) pal[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
      if (!c.grey_palette) {
        pal[1] = {0, 0, 255, 0};  // red
        pal[2] = {255, 0, 0, 0};  // blue
      }
      b.biClrUsed = 256;
    }
    int32_t rate = 75;
    {
      Recorder r(path, Format(b, pal), &rate, 4);
      ASSERT_EQ(r.open_hr, AVIERR_OK);
      std::vector<uint8_t> px = TwoBands(b, c.top, c.bottom);
      for (int s : slots) {
        int32_t bytes = 0;
        ASSERT_EQ(r.Write(s, px, &bytes), AVIERR_OK);
        EXPECT_GT(bytes, 0);
      }
    }
    probe::Probe p = probe::ProbeFile(path);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.codec_name, "msmpeg4v3");
    EXPECT_EQ(p.codec_tag_string, "MP43");
    EXPECT_EQ(p.time_base, "1/30");
    const int h = c.height < 0 ? -c.height : c.height;
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, h);
    EXPECT_EQ(p.nb_frames, 21);  // slots 0..20
    EXPECT_EQ(p.nb_read_packets, 7);
    EXPECT_EQ(p.nb_read_frames, 7);
    EXPECT_NEAR(p.duration, 21 / 30.0, 1 / 60.0);
    EXPECT_EQ(p.pts, std::vector<long>(std::begin(slots), std::end(slots)));
    for (bool k : p.key) EXPECT_TRUE(k);
    int rc = 0;
    EXPECT_EQ(probe::DecodeErrors(path, &rc), "");
    EXPECT_EQ(rc, 0);
    std::vector<uint8_t> rgb = DecodeFirstFrame(path);
    ASSERT_EQ(rgb.size(), size_t(c.width) * h * 3);
    const uint8_t* top_px = &rgb[(size_t(h / 4) * c.width + c.width / 2) * 3];
    const uint8_t* bottom_px = &rgb[(size_t(h * 3 / 4) * c.width + c.width / 2) * 3];
    EXPECT_TRUE(Near(top_px, c.top_rgb)) << int(top_px[0]) << "," << int(top_px[1]) << "," << int(top_px[2]);
    EXPECT_TRUE(Near(bottom_px, c.bottom_rgb))
        << int(bottom_px[0]) << "," << int(bottom_px[1]) << "," << int(bottom_px[2]);
  }
}

TEST(AviFile, RefusesWhatItCannotDo) {
  TempDir tmp;
  BITMAPINFOHEADER b = Header(64, 48, 24);
  std::vector<uint8_t> px(b.biSizeImage, 0x80);
  int32_t q = 75;

  // A file in a directory that does not exist cannot be created.
  EXPECT_EQ(Recorder(tmp / "missing/x.avi", Format(b), &q, 4).open_hr, AVIERR_FILEOPEN);
  // Only the mp43 compressor is provided (its handler compares without case).
  EXPECT_EQ(Recorder(tmp / "h.avi", Format(b), &q, 4, MakeFourCC('x', 'v', 'i', 'd')).open_hr,
            AVIERR_NOCOMPRESSOR);
  EXPECT_EQ(Recorder(tmp / "H.avi", Format(b), &q, 4, MakeFourCC('M', 'P', '4', '3')).open_hr, AVIERR_OK);
  // Pictures of 16 or 32 bits are not recorded.
  EXPECT_EQ(Recorder(tmp / "b.avi", Format(Header(64, 48, 16)), &q, 4).open_hr, AVIERR_BADFORMAT);

  Recorder r(tmp / "w.avi", Format(b), &q, 4);
  ASSERT_EQ(r.open_hr, AVIERR_OK);
  // The file is held exclusively while it is open.
  PAVIFILE other = nullptr;
  EXPECT_EQ(AVIFileOpenA(&other, (tmp / "w.avi").c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_FILEOPEN);
  EXPECT_EQ(other, nullptr);
  // The format is set once; samples go forward; a short buffer is refused.
  EXPECT_EQ(AVIStreamSetFormat(r.codec, 0, Format(b).data(), 40), AVIERR_UNSUPPORTED);
  ASSERT_EQ(r.Write(2, px), AVIERR_OK);
  EXPECT_EQ(r.Write(2, px), AVIERR_BADPARAM);
  EXPECT_EQ(r.Write(1, px), AVIERR_BADPARAM);
  std::vector<uint8_t> short_px(px.size() - 1);
  EXPECT_EQ(r.Write(3, short_px), AVIERR_BADSIZE);
  ASSERT_EQ(r.Write(3, px), AVIERR_OK);
  // Writing to the raw stream is not provided.
  EXPECT_EQ(AVIStreamWrite(r.raw, 4, 1, px.data(), int32_t(px.size()), 0, nullptr, nullptr),
            AVIERR_UNSUPPORTED);
  r.Release();
  probe::Probe p = probe::ProbeFile(tmp / "w.avi");
  EXPECT_EQ(p.pts, (std::vector<long>{2, 3}));
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The finished file's stream header carries the stream information the
// recorder gives (type, rate and scale, suggested buffer, frame rectangle)
// and its format the recorder's header with the compressor's FourCC.
TEST(AviFile, StreamHeaderAndFormat) {
  TempDir tmp;
  BITMAPINFOHEADER b = Header(320, 240, 24);
  int32_t q = 75;
  {
    Recorder r(tmp / "h.avi", Format(b), &q, 4);
    ASSERT_EQ(r.open_hr, AVIERR_OK);
    std::vector<uint8_t> px(b.biSizeImage, 0x33);
    ASSERT_EQ(r.Write(1, px), AVIERR_OK);
  }
  std::string bytes = probe::Run("cat " + probe::Quote(tmp / "h.avi"));
  const auto* d = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t strh = bytes.find("strh"), strf = bytes.find("strf");
  ASSERT_NE(strh, std::string::npos);
  ASSERT_NE(strf, std::string::npos);
  const uint8_t* h = d + strh + 8;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h), 4), "vids");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h + 4), 4), "MP43");
  EXPECT_EQ(Le32(h + 20), 1u);             // dwScale
  EXPECT_EQ(Le32(h + 24), 30u);            // dwRate
  EXPECT_EQ(Le32(h + 32), 2u);             // dwLength: slots 0 and 1
  EXPECT_EQ(Le32(h + 36), b.biSizeImage);  // dwSuggestedBufferSize
  EXPECT_EQ(Le16(h + 48), 0);              // rcFrame
  EXPECT_EQ(Le16(h + 50), 0);
  EXPECT_EQ(Le16(h + 52), 320);
  EXPECT_EQ(Le16(h + 54), 240);
  const uint8_t* f = d + strf + 8;
  EXPECT_EQ(Le32(f), 40u);
  EXPECT_EQ(int32_t(Le32(f + 4)), 320);
  EXPECT_EQ(int32_t(Le32(f + 8)), 240);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f + 16), 4), "MP43");
  EXPECT_NE(bytes.find("idx1"), std::string::npos);  // the index of a finished file
}

// FFmpeg's warnings and errors reach the debug output, not standard error.
TEST(AviFile, LibraryMessagesGoToTheDebugOutput) {
  TempDir tmp;
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpenA(&f, (tmp / "l.avi").c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
  std::vector<std::string> lines;
  sys::DebugSink old = sys::SetDebugSink([&](std::string_view l) { lines.emplace_back(l); });
  av_log(nullptr, AV_LOG_ERROR, "disk on fire %d\n", 7);
  av_log(nullptr, AV_LOG_INFO, "nothing to see\n");
  sys::SetDebugSink(old);
  AVIFileRelease(f);
  EXPECT_EQ(lines, std::vector<std::string>{"FFmpeg: disk on fire 7"});
}

// The file is complete whichever handle goes last.
TEST(AviFile, ReleaseInAnyOrderFinishesTheFile) {
  TempDir tmp;
  BITMAPINFOHEADER b = Header(64, 48, 24);
  std::vector<uint8_t> px(b.biSizeImage, 0x40);
  int32_t q = 75;
  Recorder r(tmp / "o.avi", Format(b), &q, 4);
  ASSERT_EQ(r.open_hr, AVIERR_OK);
  ASSERT_EQ(r.Write(1, px), AVIERR_OK);
  EXPECT_EQ(AVIFileRelease(r.file), 1u);  // the raw stream still holds it
  EXPECT_EQ(AVIStreamRelease(r.codec), 0u);
  EXPECT_EQ(AVIStreamRelease(r.raw), 0u);  // last reference: the file is finished
  r.file = nullptr;
  r.raw = r.codec = nullptr;
  probe::Probe p = probe::ProbeFile(tmp / "o.avi");
  EXPECT_EQ(p.nb_frames, 2);
  EXPECT_EQ(p.pts, (std::vector<long>{1}));
}

// A write that fails (file size limit) is reported, and the file is cut back
// to its last whole frame, so what was written still decodes cleanly.
TEST(AviFile, WriteFailureKeepsADecodableFile) {
  TempDir tmp;
  std::string path = tmp / "limit.avi";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{300000, 300000};
    setrlimit(RLIMIT_FSIZE, &lim);
    BITMAPINFOHEADER b = Header(320, 240, 24);
    uint8_t block[120] = {};
    block[14] = 0x99;
    Recorder r(path, Format(b), block, sizeof block);
    if (FAILED(r.open_hr)) _exit(100);
    std::vector<uint8_t> px(b.biSizeImage);
    for (int slot = 1; slot < 200; ++slot) {
      for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 31 + slot * 7);
      HRESULT hr = r.Write(slot, px);
      if (hr == AVIERR_FILEWRITE) {
        r.Release();
        _exit(slot - 1);  // frames that went in
      }
      if (FAILED(hr)) _exit(101);
    }
    _exit(102);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  int written = WEXITSTATUS(status);
  ASSERT_GT(written, 0);
  ASSERT_LT(written, 100);
  probe::Probe p = probe::ProbeFile(path);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.nb_read_frames, written);
  int rc = 0;
  EXPECT_EQ(probe::DecodeErrors(path, &rc), "");
  EXPECT_EQ(rc, 0);
}

}  // namespace
