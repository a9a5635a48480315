#include "platform/image/ycc420.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace image {
namespace {

constexpr int32_t RoundUp(int32_t v, int32_t to) { return (v + to - 1) / to * to; }

// Chroma sums are kept with this many spare entries in front of each row, so
// that the entry left of column 0 can be addressed.
constexpr int32_t kSumsLead = 16;

// Entries of one row of sums: the lead, a whole number of 16-column groups,
// and room for the last group's reads one past its end.
constexpr int32_t SumsRowLength(int32_t width) { return kSumsLead + RoundUp((width + 1) / 2, 16) + 32; }

std::atomic<bool> g_allowed{true};

#if defined(__x86_64__) || defined(__i386__)
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// The codec's formulas, with x = Cb - 128 or Cr - 128:
//   R = Y + ((91881 x_cr + 32768) >> 16)
//   G = Y + ((-22554 x_cb - 46802 x_cr + 32768) >> 16)
//   B = Y + ((116130 x_cb + 32768) >> 16)
// clamped to 0..255. For every x in -128..127, (91881 x + 32768) >> 16 equals
// x + mulhrs(x, 13173) and (116130 x + 32768) >> 16 equals
// 2x + mulhrs(x, -7471) (the decoder tests run pictures whose chroma takes
// every value through both paths);
// G is taken in 32 bits as -22554 x_cb + 18734 x_cr (-46802 = 18734 - 65536,
// so the -x_cr comes out after the shift).
struct Consts {
  __m256i bias_even, bias_odd, k_r, k_b, k_g, half, low_bytes;
  __m256i shuf_b, shuf_g, shuf_r, take_g[3], take_r[3];
};

__attribute__((target("avx2"))) Consts MakeConsts() {
  Consts k;
  // The upsampling's rounding (8 for even, 7 for odd output columns) and the
  // -128 of the chroma values, taken into one addition before the shift.
  k.bias_even = _mm256_set1_epi16(8 - 128 * 16);
  k.bias_odd = _mm256_set1_epi16(7 - 128 * 16);
  k.k_r = _mm256_set1_epi16(13173);
  k.k_b = _mm256_set1_epi16(-7471);
  k.k_g = _mm256_set1_epi32(int32_t(uint32_t(18734) << 16 | uint16_t(-22554)));
  k.half = _mm256_set1_epi32(32768);
  k.low_bytes = _mm256_set1_epi16(0xFF);
  // Interleaving 16 B, G and R bytes into 48: the B of pixel i goes to 3i,
  // which lies at 3i mod 16 of output block 3i / 16; as 3 is odd, one shuffle
  // per colour puts every byte at its offset, and each block is a blend of
  // the three shuffled vectors by position mod 3. The packed colour holds a
  // lane's even pixels in its first 8 bytes and its odd ones in the last 8.
  alignas(32) uint8_t sb[32], sg[32], sr[32], tg[3][32], tr[3][32];
  for (int i = 0; i < 16; ++i) {
    const uint8_t from = uint8_t(i % 2 ? 8 + i / 2 : i / 2);
    sb[(3 * i) % 16] = sb[16 + (3 * i) % 16] = from;
    sg[(3 * i + 1) % 16] = sg[16 + (3 * i + 1) % 16] = from;
    sr[(3 * i + 2) % 16] = sr[16 + (3 * i + 2) % 16] = from;
  }
  for (int j = 0; j < 3; ++j)
    for (int q = 0; q < 16; ++q) {
      const int c = (16 * j + q) % 3;
      tg[j][q] = tg[j][16 + q] = c == 1 ? 0x80 : 0;
      tr[j][q] = tr[j][16 + q] = c == 2 ? 0x80 : 0;
    }
  k.shuf_b = _mm256_load_si256(reinterpret_cast<const __m256i*>(sb));
  k.shuf_g = _mm256_load_si256(reinterpret_cast<const __m256i*>(sg));
  k.shuf_r = _mm256_load_si256(reinterpret_cast<const __m256i*>(sr));
  for (int j = 0; j < 3; ++j) {
    k.take_g[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tg[j]));
    k.take_r[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(tr[j]));
  }
  return k;
}

__attribute__((target("avx2"))) inline __m256i Widen16(const uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Column sums 3 x this row + the neighbouring row for the output rows above
// (`up`) and below (`down`) of one chroma row, with the edge columns
// repeated one entry beyond each end, as the codec's upsampler sees them.
__attribute__((target("avx2"))) void ColumnSums(const uint8_t* row, const uint8_t* above,
                                                const uint8_t* below, int32_t n, int32_t dw, int16_t* up,
                                                int16_t* down) {
  for (int32_t c = 0; c < n; c += 16) {
    const __m256i cur = Widen16(row + c);
    const __m256i three = _mm256_add_epi16(cur, _mm256_add_epi16(cur, cur));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(up + c), _mm256_add_epi16(three, Widen16(above + c)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(down + c), _mm256_add_epi16(three, Widen16(below + c)));
  }
  up[-1] = up[0];
  down[-1] = down[0];
  up[dw] = up[dw - 1];
  down[dw] = down[dw - 1];
}

// 32 upsampled chroma values (minus 128) from the sums at columns c .. c+15:
// `even` holds output columns 2c, 2c + 2, ..., `odd` 2c + 1, 2c + 3, ...
__attribute__((target("avx2"))) inline void Upsample(const Consts& k, const int16_t* s, __m256i* even,
                                                     __m256i* odd) {
  const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s - 1));
  const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 1));
  const __m256i t3 = _mm256_add_epi16(t, _mm256_add_epi16(t, t));
  *even = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(t3, left), k.bias_even), 4);
  *odd = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(t3, right), k.bias_odd), 4);
}

// B, G and R of 16 pixels as 16-bit values (not yet clamped).
__attribute__((target("avx2"))) inline void ToRgb(const Consts& k, __m256i y, __m256i cb, __m256i cr,
                                                  __m256i* b, __m256i* g, __m256i* r) {
  *r = _mm256_add_epi16(_mm256_add_epi16(y, cr), _mm256_mulhrs_epi16(cr, k.k_r));
  *b = _mm256_add_epi16(_mm256_add_epi16(y, _mm256_add_epi16(cb, cb)), _mm256_mulhrs_epi16(cb, k.k_b));
  __m256i gl = _mm256_madd_epi16(_mm256_unpacklo_epi16(cb, cr), k.k_g);
  __m256i gh = _mm256_madd_epi16(_mm256_unpackhi_epi16(cb, cr), k.k_g);
  gl = _mm256_srai_epi32(_mm256_add_epi32(gl, k.half), 16);
  gh = _mm256_srai_epi32(_mm256_add_epi32(gh, k.half), 16);
  *g = _mm256_sub_epi16(_mm256_add_epi16(y, _mm256_packs_epi32(gl, gh)), cr);
}

// One output row: 32 pixels per turn; a last partial group goes through a
// small buffer so that nothing past the row's width x 3 bytes is written.
__attribute__((target("avx2"))) void Row(const Consts& k, const uint8_t* yrow, const int16_t* cb,
                                         const int16_t* cr, int32_t w, uint8_t* out) {
  alignas(32) uint8_t tail[96];
  // The blend masks, hidden from the compiler, which otherwise derives each
  // blend's mask anew from the constant (a compare per blend).
  __m256i tg0 = k.take_g[0], tg1 = k.take_g[1], tg2 = k.take_g[2];
  __m256i tr0 = k.take_r[0], tr1 = k.take_r[1], tr2 = k.take_r[2];
  asm("" : "+x"(tg0), "+x"(tg1), "+x"(tg2), "+x"(tr0), "+x"(tr1), "+x"(tr2));
  for (int32_t x = 0; x < w; x += 32) {
    // Even and odd pixels apart: the Y bytes split by a mask and a shift,
    // without shuffles.
    __m256i cbe, cbo, cre, cro;
    Upsample(k, cb + x / 2, &cbe, &cbo);
    Upsample(k, cr + x / 2, &cre, &cro);
    const __m256i yv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(yrow + x));
    __m256i b0, g0, r0, b1, g1, r1;
    ToRgb(k, _mm256_and_si256(yv, k.low_bytes), cbe, cre, &b0, &g0, &r0);
    ToRgb(k, _mm256_srli_epi16(yv, 8), cbo, cro, &b1, &g1, &r1);
    // Packed: each lane's 8 even pixels, then its 8 odd ones.
    const __m256i b = _mm256_shuffle_epi8(_mm256_packus_epi16(b0, b1), k.shuf_b);
    const __m256i g = _mm256_shuffle_epi8(_mm256_packus_epi16(g0, g1), k.shuf_g);
    const __m256i r = _mm256_shuffle_epi8(_mm256_packus_epi16(r0, r1), k.shuf_r);
    // Written out, not as a loop over the three blocks: a loop keeps the
    // blocks in memory.
    const __m256i o0 = _mm256_blendv_epi8(_mm256_blendv_epi8(b, g, tg0), r, tr0);
    const __m256i o1 = _mm256_blendv_epi8(_mm256_blendv_epi8(b, g, tg1), r, tr1);
    const __m256i o2 = _mm256_blendv_epi8(_mm256_blendv_epi8(b, g, tg2), r, tr2);
    // Each lane holds 48 bytes of its 16 pixels; put them in memory order.
    const __m256i s0 = _mm256_permute2x128_si256(o0, o1, 0x20);
    const __m256i s1 = _mm256_permute2x128_si256(o2, o0, 0x30);
    const __m256i s2 = _mm256_permute2x128_si256(o1, o2, 0x31);
    uint8_t* d = out + size_t(x) * 3;
    const bool whole = x + 32 <= w;
    uint8_t* t = whole ? d : tail;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t), s0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + 32), s1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + 64), s2);
    if (!whole) std::memcpy(d, tail, size_t(w - x) * 3);
  }
}

// Both picture rows of chroma row cy; `sums` has room for four rows of sums.
__attribute__((target("avx2"))) void ChromaRowAvx2(int32_t w, int32_t h, uint8_t* pixels, size_t stride,
                                                   int16_t* sums, int32_t cy, const uint8_t* y0,
                                                   const uint8_t* y1, const uint8_t* const cb[3],
                                                   const uint8_t* const cr[3]) {
  static const Consts k = MakeConsts();
  const int32_t dw = (w + 1) / 2, n = RoundUp(dw, 16), len = SumsRowLength(w);
  int16_t* s[4];  // Cb up, Cb down, Cr up, Cr down
  for (int i = 0; i < 4; ++i) s[i] = sums + i * len + kSumsLead;
  ColumnSums(cb[1], cb[0], cb[2], n, dw, s[0], s[1]);
  ColumnSums(cr[1], cr[0], cr[2], n, dw, s[2], s[3]);
  Row(k, y0, s[0], s[2], w, pixels + size_t(h - 1 - 2 * cy) * stride);
  if (2 * cy + 1 < h) Row(k, y1, s[1], s[3], w, pixels + size_t(h - 2 - 2 * cy) * stride);
}
#else
const bool kHasAvx2 = false;
#endif

}  // namespace

int32_t Ycc420ToBgr::YRowBytes(int32_t width) { return RoundUp(width, 32); }
int32_t Ycc420ToBgr::ChromaRowBytes(int32_t width) { return RoundUp((width + 1) / 2, 16); }

void Ycc420ToBgr::Start(int32_t width, int32_t height, uint8_t* pixels, size_t stride) {
  width_ = width;
  height_ = height;
  pixels_ = pixels;
  stride_ = stride;
  const size_t len = size_t(SumsRowLength(width));
  if (sums_.size() < 4 * len) sums_.resize(4 * len);
}

void Ycc420ToBgr::Rows(int32_t cy, const uint8_t* y0, const uint8_t* y1, const uint8_t* const cb[3],
                       const uint8_t* const cr[3]) {
#if defined(__x86_64__) || defined(__i386__)
  ChromaRowAvx2(width_, height_, pixels_, stride_, sums_.data(), cy, y0, y1, cb, cr);
#else
  (void)cy, (void)y0, (void)y1, (void)cb, (void)cr;
#endif
}

bool AllowYcc420Conversion(bool allowed) {
  g_allowed = allowed;
  return kHasAvx2;
}

bool Ycc420ConversionUsable() { return kHasAvx2 && g_allowed.load(std::memory_order_relaxed); }

}  // namespace image
