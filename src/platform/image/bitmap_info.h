// Device-independent bitmap headers as the imaging and video layers share
// them: BITMAPINFOHEADER (40 bytes) and palette entries. Rows are stored
// bottom row first, each padded to a multiple of 4 bytes.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;  // BI_RGB
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
struct RGBQUAD {
  uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(RGBQUAD) == 4);

// Bytes of one stored row: width * bits rounded up to a multiple of 32 bits.
inline uint32_t DibStride(int32_t width, uint16_t bits) { return ((uint32_t(width) * bits + 31) / 32) * 4; }
