#include "session/avi_generator.h"

#include <cstring>
#include <vector>

#include "platform/sys/debug.h"

namespace session {

namespace {

// m_byCodecParams as the constructor sets it: the compressor's saved state,
// every byte not listed is zero.
struct ParamByte {
  uint8_t index, value;
};
constexpr ParamByte kCodecParams[] = {
    {0, 0x03},   {2, 0x4D},   {3, 0x53},   {4, 0x0D},   {5, 0xF0},   {6, 0xAD},   {7, 0xBA},
    {14, 0x49},  {15, 0x40},  {16, 0x4B},  {20, 0xAD},  {24, 0xBA},  {25, 0x1B},  {100, 0x01},
    {101, 0x0D}, {104, 0xF0}, {105, 0xAD}, {106, 0x0D}, {107, 0xF0}, {108, 0xAD}, {109, 0xBA},
};
constexpr size_t kRateByte = 14;

// Byte 14 for the data rates the compressor knows; 0 for any other.
uint8_t RateByte(int32_t kbytes_per_second) {
  switch (kbytes_per_second) {
    case 50:
      return 0x49;
    case 100:
      return 0x59;
    case 200:
      return 0x69;
    case 400:
      return 0x79;
    case 800:
      return 0x89;
    case 1600:
      return 0x99;
    default:
      return 0;
  }
}

}  // namespace

CAVIGenerator::CAVIGenerator() {
  std::memset(&m_bmiFormat, 0, sizeof m_bmiFormat);
  std::memset(m_byCodecParams, 0, sizeof m_byCodecParams);
  for (const ParamByte& b : kCodecParams) m_byCodecParams[b.index] = b.value;
  SetPalette(nullptr);
}

CAVIGenerator::~CAVIGenerator() {
  if (IsOpen()) ReleaseEngine();
}

void CAVIGenerator::SetPath(std::string_view path) {
  if (auto z = path.find('\0'); z != std::string_view::npos) path = path.substr(0, z);
  size_t n = path.size() < sizeof m_szPath - 1 ? path.size() : sizeof m_szPath - 1;
  std::memcpy(m_szPath, path.data(), n);
  m_szPath[n] = '\0';
}

void CAVIGenerator::SetFps(int32_t fps) { m_nFps = fps; }

void CAVIGenerator::SetFormat(const BITMAPINFOHEADER& bmi) { std::memcpy(&m_bmiFormat, &bmi, sizeof bmi); }

void CAVIGenerator::SetPalette(const RGBQUAD* palette) {
  if (palette) {
    std::memcpy(m_rgbPalette, palette, sizeof m_rgbPalette);
    return;
  }
  for (int i = 0; i < 256; ++i) m_rgbPalette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
}

int CAVIGenerator::OpenEngine(int32_t data_rate) {
  // 1. The library must be version 1.10 or later.
  if ((avi::VideoForWindowsVersion() >> 16) < 266) return 0;
  // 2. The file, replacing one of that name.
  avi::AVIFileInit();
  if (FAILED(avi::AVIFileOpenA(&m_pFile, m_szPath, avi::OF_CREATE | avi::OF_WRITE | avi::OF_SHARE_EXCLUSIVE,
                               nullptr)))
    return 0;
  // 3. The video stream.
  avi::AVISTREAMINFOA info;
  info.fccType = avi::streamtypeVIDEO;
  info.fccHandler = 0;
  info.dwScale = 1;
  info.dwRate = uint32_t(m_nFps);
  info.dwSuggestedBufferSize = m_bmiFormat.biSizeImage;
  info.rcFrame = {0, 0, m_bmiFormat.biWidth, m_bmiFormat.biHeight};
  if (FAILED(avi::AVIFileCreateStreamA(m_pFile, &m_pRawStream, &info))) return 0;
  // 4. The compressed stream, with the parameter block of the data rate.
  if (uint8_t rate = RateByte(data_rate)) {
    m_byCodecParams[kRateByte] = rate;
    m_pParmsUsed = m_byCodecParams;
    m_cbParmsUsed = sizeof m_byCodecParams;
  } else {
    m_nQuality = kDefaultQuality;
    m_pParmsUsed = &m_nQuality;
    m_cbParmsUsed = sizeof m_nQuality;
  }
  avi::AVICOMPRESSOPTIONS options;
  options.fccType = 0;
  options.fccHandler = avi::MakeFourCC('m', 'p', '4', '3');
  options.dwFlags = avi::AVICOMPRESSF_VALID;
  options.lpParms = m_pParmsUsed;
  options.cbParms = m_cbParmsUsed;
  if (FAILED(avi::AVIMakeCompressedStream(&m_pCodecStream, m_pRawStream, &options, nullptr))) return 0;
  // 5. The stream format: the header, and for 8-bit pictures their palette
  // (the header alone carries none).
  BITMAPINFOHEADER header = m_bmiFormat;
  header.biSize = sizeof header;  // only the 40 bytes are kept
  uint32_t colours = header.biClrUsed;
  if (header.biBitCount == 8 && (colours == 0 || colours > 256)) colours = 256;
  if (header.biBitCount != 8 && colours > 256) colours = 0;
  std::vector<uint8_t> format(sizeof header + 4 * size_t(colours));
  std::memcpy(format.data(), &header, sizeof header);
  if (colours) std::memcpy(format.data() + sizeof header, m_rgbPalette, 4 * size_t(colours));
  if (FAILED(avi::AVIStreamSetFormat(m_pCodecStream, 0, format.data(), int32_t(format.size())))) return 0;
  return 1;
}

int CAVIGenerator::WriteFrame(const uint8_t* pixels, int32_t* bytes_written, int32_t slot) {
  if (!m_pCodecStream) return 0;
  HRESULT hr = avi::AVIStreamWrite(m_pCodecStream, slot, 1, pixels, int32_t(m_bmiFormat.biSizeImage),
                                   avi::AVIIF_KEYFRAME, nullptr, bytes_written);
  return SUCCEEDED(hr) ? 1 : 0;
}

int CAVIGenerator::ReleaseEngine() {
  sys::OutputDebugString("CAVIGenerator::ReleaseEngine");
  if (m_pRawStream) {
    avi::AVIStreamRelease(m_pRawStream);
    m_pRawStream = nullptr;
  }
  if (m_pCodecStream) {
    avi::AVIStreamRelease(m_pCodecStream);
    m_pCodecStream = nullptr;
  }
  if (m_pFile) {
    avi::AVIFileRelease(m_pFile);  // the last reference: the file is finished here
    m_pFile = nullptr;
  }
  m_nSlot = 0;
  m_nLastSlot = 0;
  avi::AVIFileExit();
  sys::OutputDebugString("CAVIGenerator::AVIFileExit over");
  return 1;
}

}  // namespace session
