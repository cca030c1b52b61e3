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

TV_SSSE3 size_t DecodeRunsSsse3(const char* text, size_t length, uint8_t* out, size_t room,
                                size_t* bytes) {
  static_assert(HexLogReader::kColonWindow == 32, "the colon search is two 16-byte loads");
  const __m128i open = _mm_set1_epi8('(');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i colon = _mm_set1_epi8(':');
  size_t at = 0;
  size_t written = 0;
  // Where the colon stood after the last run end: lines of a log are alike,
  // and a confirmed guess lets the next line's loads start before the search
  // has finished (a data dependency would hold them up).
  unsigned guess = 0;
  while (length - at >= 48 && room - written >= 16) {
    const char* block = text + at;
    const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16));
    const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 32));
    const __m128i high = Gather(p0, p1, p2, kHigh);
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(high, open), _mm_cmpeq_epi8(high, lineFeed));
    if (_mm_movemask_epi8(ends) != 0) break;
    const __m128i low = Gather(p0, p1, p2, kLow);
    // Values are at most 15, so the 16-bit shift never carries across lanes.
    const __m128i value = _mm_or_si128(_mm_slli_epi16(DigitValues(high), 4), DigitValues(low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), value);
    written += 16;
    at += 48;
    if (at == length || (text[at] != '(' && text[at] != '\n')) continue;
    // A run end: the next run starts two characters after the next colon.
    // Near the end of the text the caller's search takes over.
    if (length - at - 1 < 32) break;
    const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 1));
    const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 17));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w0, colon))) |
                           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(w1, colon))) << 16;
    if (found == 0) break;
    // The first colon is at `guess` when no earlier one is set. Two branches
    // on purpose: a select would make `next` wait for the search again.
    size_t next;
    if (__builtin_expect((found & ((2u << guess) - 1)) == (1u << guess), 1)) {
      next = at + 3 + guess;
    } else {
      guess = static_cast<unsigned>(__builtin_ctz(found));
      next = at + 3 + guess;
    }
    if (next > length) break;
    at = next;
  }
  *bytes = written;
  return at;
}

}  // namespace

HexLogReader::RunDecoder Ssse3RunDecoder() { return &DecodeRunsSsse3; }

bool CpuHasSsse3() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}

}  // namespace tv::hex_detail

#else

namespace tv::hex_detail {
HexLogReader::RunDecoder Ssse3RunDecoder() { return nullptr; }
bool CpuHasSsse3() { return false; }
}  // namespace tv::hex_detail

#endif
