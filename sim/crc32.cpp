#include "sim/crc32.h"

#include <array>

#include "sim/bytes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TV_CRC_CLMUL 1
#endif

namespace tv::sim {
namespace {

// Slice-by-8: table k advances a byte through k further zero bytes, so eight
// input bytes are folded in with eight independent look-ups.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
  Tables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][i] = c;
  }
  for (size_t k = 1; k < 8; ++k) {
    for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
  return t;
}

constexpr Tables kTables = MakeTables();

// `c` is the running register (the CRC before its final inversion).
uint32_t TableCrc(const uint8_t* p, size_t length, uint32_t c) {
  while (length >= 8) {
    const uint32_t lo = LoadU32(p) ^ c;
    const uint32_t hi = LoadU32(p + 4);
    c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
        kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
        kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
    p += 8;
    length -= 8;
  }
  while (length-- > 0) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
  return c;
}

#ifdef TV_CRC_CLMUL
#define TV_CLMUL __attribute__((target("pclmul,sse4.1")))

// Carry-less multiplication folding: four 128-bit lanes are folded across 64
// bytes at a time, then into one lane, then reduced to 32 bits (Barrett).
// The constants are x^k mod P for the reflected polynomial. `length` is a
// multiple of 16 and at least 64.
TV_CLMUL inline __m128i Load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One fold step: acc carried forward by the distance k encodes, plus the next 16 bytes.
TV_CLMUL inline __m128i Fold(__m128i acc, __m128i k, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(acc, k, 0x00);
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, k, 0x11), next), low);
}

TV_CLMUL uint32_t ClmulCrc(const uint8_t* p, size_t length, uint32_t c) {
  alignas(16) static const uint64_t k1k2[2] = {0x0154442bd4u, 0x01c6e41596u};
  alignas(16) static const uint64_t k3k4[2] = {0x01751997d0u, 0x00ccaa009eu};
  alignas(16) static const uint64_t k5k0[2] = {0x0163cd6124u, 0};
  alignas(16) static const uint64_t poly[2] = {0x01db710641u, 0x01f7011641u};
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  p += 64;
  length -= 64;
  while (length >= 64) {
    x1 = Fold(x1, k, Load(p));
    x2 = Fold(x2, k, Load(p + 16));
    x3 = Fold(x3, k, Load(p + 32));
    x4 = Fold(x4, k, Load(p + 48));
    p += 64;
    length -= 64;
  }

  k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  x1 = Fold(x1, k, x2);
  x1 = Fold(x1, k, x3);
  x1 = Fold(x1, k, x4);
  while (length >= 16) {
    x1 = Fold(x1, k, Load(p));
    p += 16;
    length -= 16;
  }

  // 128 bits to 64.
  const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x2 = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x2 = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00), x2);

  // Barrett reduction to 32 bits.
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10);
  x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask32), k, 0x00);
  x1 = _mm_xor_si128(x1, x2);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CpuHasClmul() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
#endif

}  // namespace

uint32_t Crc32(const void* data, size_t length, uint32_t previous) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t c = ~previous;
#ifdef TV_CRC_CLMUL
  // Folding pays off from a few cache lines on; an image body is megabytes.
  static const bool clmul = CpuHasClmul();
  if (clmul && length >= 256) {
    const size_t folded = length & ~static_cast<size_t>(15);
    c = ClmulCrc(p, folded, c);
    p += folded;
    length -= folded;
  }
#endif
  return ~TableCrc(p, length, c);
}

uint32_t Crc32Table(const void* data, size_t length, uint32_t previous) {
  return ~TableCrc(static_cast<const uint8_t*>(data), length, ~previous);
}

}  // namespace tv::sim
