// The reader's 16-group block decoder with SSSE3 shuffles. Compiled for every
// x86 target with the instruction set enabled for these functions alone; the
// reader calls it only when the processor reports SSSE3.
#include "acquire/hex_reader.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace tv::hex_detail {
namespace {

#define TV_SSSE3 __attribute__((target("ssse3")))

// Lane k of a gather takes character 3k + offset of the 48; the three masks
// pick it from the first, second or third 16 characters (0x80 leaves 0).
struct GatherMasks {
  alignas(16) int8_t part[3][16];
};

constexpr GatherMasks MakeGather(int offset) {
  GatherMasks m{};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 16; ++k) {
      const int at = 3 * k + offset;
      m.part[r][k] = static_cast<int8_t>(at / 16 == r ? at % 16 : 0x80);
    }
  }
  return m;
}

constexpr GatherMasks kHigh = MakeGather(0);
constexpr GatherMasks kLow = MakeGather(1);

TV_SSSE3 inline __m128i Gather(__m128i a, __m128i b, __m128i c, const GatherMasks& m) {
  const __m128i x = _mm_shuffle_epi8(a, _mm_load_si128(reinterpret_cast<const __m128i*>(m.part[0])));
  const __m128i y = _mm_shuffle_epi8(b, _mm_load_si128(reinterpret_cast<const __m128i*>(m.part[1])));
  const __m128i z = _mm_shuffle_epi8(c, _mm_load_si128(reinterpret_cast<const __m128i*>(m.part[2])));
  return _mm_or_si128(_mm_or_si128(x, y), z);
}

// Digit values with every other character counting as 0, as the state
// machine reads them. Unsigned range tests: (c - lo) <= span.
TV_SSSE3 inline __m128i DigitValues(__m128i c) {
  const __m128i d = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
  // c | 0x20 maps 'A'..'F' onto 'a'..'f' and nothing else there.
  const __m128i a = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(a, _mm_set1_epi8(5)), a);
  return _mm_or_si128(_mm_and_si128(isDigit, d),
                      _mm_and_si128(isLetter, _mm_add_epi8(a, _mm_set1_epi8(10))));
}

TV_SSSE3 size_t DecodeBlocksSsse3(const char* text, size_t blocks, uint8_t* out) {
  const __m128i open = _mm_set1_epi8('(');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  for (size_t b = 0; b < blocks; ++b, text += 48, out += 16) {
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
    const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 32));
    const __m128i high = Gather(p0, p1, p2, kHigh);
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(high, open), _mm_cmpeq_epi8(high, lineFeed));
    if (_mm_movemask_epi8(ends) != 0) return b;
    const __m128i low = Gather(p0, p1, p2, kLow);
    // Values are at most 15, so the 16-bit shift never carries across lanes.
    const __m128i bytes = _mm_or_si128(_mm_slli_epi16(DigitValues(high), 4), DigitValues(low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  }
  return blocks;
}

}  // namespace

HexLogReader::BlockDecoder Ssse3BlockDecoder() { return &DecodeBlocksSsse3; }

bool CpuHasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}

}  // namespace tv::hex_detail

#else

namespace tv::hex_detail {
HexLogReader::BlockDecoder Ssse3BlockDecoder() { return nullptr; }
bool CpuHasSsse3() { return false; }
}  // namespace tv::hex_detail

#endif
