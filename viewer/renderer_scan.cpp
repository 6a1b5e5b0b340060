// The vector scan for runs of plain characters: 16 bytes looked at, and 16 cells written, at a
// time. Only SSE2, which every x86-64 machine has; other machines take the byte-at-a-time loop.
#include "viewer/renderer_scan.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace view {

#if defined(__SSE2__)

namespace {

// Plain bytes among 16, a bit each: every one but NUL, ESC, DEL and the controls the renderer
// acts on (8 to 13 but for 11).
unsigned plain_bytes(__m128i b) {
  const __m128i from8 = _mm_sub_epi8(b, _mm_set1_epi8(8));
  const __m128i controls =
      _mm_andnot_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(11)),
                       _mm_cmpeq_epi8(_mm_min_epu8(from8, _mm_set1_epi8(5)), from8));
  const __m128i others = _mm_or_si128(
      _mm_cmpeq_epi8(b, _mm_setzero_si128()),
      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(kEsc)), _mm_cmpeq_epi8(b, _mm_set1_epi8(127))));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(controls, others))) & 0xffff;
}

// Stores the cells of lanes below n into at, leaving the others as they are.
void store_first(__m128i* at, __m128i cells, __m128i lanes, int n) {
  const __m128i kept = _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(n)), lanes);
  _mm_storeu_si128(
      at, _mm_or_si128(_mm_and_si128(kept, cells), _mm_andnot_si128(kept, _mm_loadu_si128(at))));
}

}  // namespace

int put_plain_run(con::cell* cells, const unsigned char* s, int room, con::cell attr) {
  const __m128i high = _mm_set1_epi8(static_cast<char>(attr >> 8));
  int n = 0;
  for (; n + 16 <= room; n += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n));
    const __m128i lo = _mm_unpacklo_epi8(bytes, high);
    const __m128i hi = _mm_unpackhi_epi8(bytes, high);
    auto* at = reinterpret_cast<__m128i*>(cells + n);
    const unsigned plain = plain_bytes(bytes);
    if (plain != 0xffff) {
      // The run ends in these 16: its cells are written over the 16 cells, which lie inside
      // the room, with the ones past it written back as they were.
      const int length = std::countr_one(plain);
      store_first(at, lo, _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), length);
      store_first(at + 1, hi, _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15), length);
      return n + length;
    }
    _mm_storeu_si128(at, lo);
    _mm_storeu_si128(at + 1, hi);
  }
  return n + put_plain_bytes(cells + n, s + n, room - n, attr);
}

#else

int put_plain_run(con::cell* cells, const unsigned char* s, int room, con::cell attr) {
  return put_plain_bytes(cells, s, room, attr);
}

#endif

}  // namespace view
