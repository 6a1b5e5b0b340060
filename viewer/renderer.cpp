// The ANSI renderer. Bytes go straight into video memory as they are read; a small set of
// escape sequences moves the cursor, clears and sets colours. Numbers in a sequence are read
// one or two digits at a time, which the art made for this viewer relies on.
//
// Art is mostly short runs of characters between short sequences. A text of up to 4 KiB (the
// file display hands over at most 1499 bytes at a time) is first classified 64 bytes at a time
// into a list of the places where runs end, so that finding the next step never waits on the
// step before; a run is then written 16 cells at a time whatever its length, and a sequence's
// meaning is looked up by its bytes in a memo, as one colour and-or or one cursor move. The
// classification, the writes and the scroll come in three builds: SSE2, which every x86-64
// machine has (or plain C++ elsewhere), AVX2 and AVX-512, the best the machine has chosen at run
// time. Longer texts and texts with an output delay are read a step at a time.
#include "viewer/renderer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) && defined(__x86_64__) && !defined(TVK_RENDERER_PORTABLE)
#include <immintrin.h>
#define TVK_RENDERER_SSE2 1
// The AVX2 and AVX-512 builds, which need target pragmas and the AVX-512 mask intrinsics.
#if (defined(__clang__) && __clang_major__ >= 12) || (!defined(__clang__) && __GNUC__ >= 11)
#define TVK_RENDERER_AVX 1
#endif
#endif

#include "console/conio.h"
#include "viewer/renderer_pen.h"
#include "viewer/renderer_rules.h"

namespace view {

Renderer renderer;
con::cell scrollback_store[kScrollbackRows][con::kColumns];
RowSink row_sink = nullptr;

namespace {

// A row of blanks in black, as a scroll leaves the spill row. A whole row of fixed length, so
// that it is written a vector at a time.
void blank_spill_row(con::cell* row) {
  for (int x = 0; x < con::kColumns; ++x) row[x] = con::make_cell(' ', 0);
}

}  // namespace

void renderer_reset() {
  renderer = Renderer{};
  std::memset(scrollback_store, 0, sizeof scrollback_store);
}

void PUT_CELL(int column, int row, std::uint8_t character) {
  const long index = static_cast<long>(row) * con::kColumns + column;
  if (index < 0 || index > kLastCell) return;
  renderer.video[index] = static_cast<con::cell>(attribute_bits() | character);
}

RendererPath best_renderer_path() {
#if defined(TVK_RENDERER_AVX)
  __builtin_cpu_init();
  const bool v3 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                  __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  if (v3 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2"))
    return RendererPath::kAvx512;
  if (v3) return RendererPath::kAvx2;
#endif
  return RendererPath::kBaseline;
}

bool renderer_path_runs(RendererPath path) {
  return path <= best_renderer_path();
}

RendererPath renderer_path = best_renderer_path();

namespace {

// SSE2, or plain C++.
namespace baseline {

#if defined(TVK_RENDERER_SSE2)
// Lane masks for the first n of 16 cells, n = 0 to 16.
struct alignas(32) FirstCells {
  std::uint16_t lane[kWide + 1][kWide];
};
constexpr FirstCells kFirstCells = [] {
  FirstCells t{};
  for (int n = 0; n <= kWide; ++n)
    for (int c = 0; c < n; ++c) t.lane[n][c] = 0xffff;
  return t;
}();

// Plain bytes among 16: every one but NUL, ESC, DEL and the controls the renderer acts on
// (8 to 13 but for 11).
[[gnu::always_inline]] inline unsigned plain_bytes(__m128i b) {
  const __m128i from8 = _mm_sub_epi8(b, _mm_set1_epi8(8));
  const __m128i controls =
      _mm_andnot_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(11)),
                       _mm_cmpeq_epi8(_mm_min_epu8(from8, _mm_set1_epi8(5)), from8));
  const __m128i others = _mm_or_si128(
      _mm_cmpeq_epi8(b, _mm_setzero_si128()),
      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(kEsc)), _mm_cmpeq_epi8(b, _mm_set1_epi8(127))));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(controls, others))) & 0xffff;
}
#endif

#if defined(TVK_RENDERER_SSE2)
// Parameter bytes among 16: '0' to ';' but for ':'.
[[gnu::always_inline]] inline unsigned parameter_lanes(__m128i b) {
  const __m128i above = _mm_sub_epi8(b, _mm_set1_epi8('0'));
  const __m128i in_range = _mm_cmpeq_epi8(_mm_min_epu8(above, _mm_set1_epi8(11)), above);
  const __m128i colon = _mm_cmpeq_epi8(b, _mm_set1_epi8(':'));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(colon, in_range)));
}
#endif

// Writes n plain bytes from w (16 readable bytes), n at most 16, into the 16 cells from cells on,
// in the colours of attr. The cells past the run are written back as they were, so a run of any
// length up to 16 costs no branch.
[[gnu::always_inline]] inline void put_cells(con::cell* cells, const unsigned char* w, int n,
                                             con::cell attr) {
#if defined(TVK_RENDERER_SSE2)
  // The attribute byte in each lane: a multiply and a move are fewer steps than a byte
  // broadcast without SSSE3.
  const __m128i high = _mm_set1_epi64x(static_cast<long long>((attr >> 8) * 0x0101010101010101u));
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
  const auto* first = reinterpret_cast<const __m128i*>(kFirstCells.lane[n]);
  auto* at = reinterpret_cast<__m128i*>(cells);
  const __m128i lo = _mm_unpacklo_epi8(bytes, high);
  const __m128i hi = _mm_unpackhi_epi8(bytes, high);
  const __m128i mask_lo = _mm_load_si128(first);
  const __m128i mask_hi = _mm_load_si128(first + 1);
  _mm_storeu_si128(
      at, _mm_or_si128(_mm_and_si128(mask_lo, lo), _mm_andnot_si128(mask_lo, _mm_loadu_si128(at))));
  _mm_storeu_si128(at + 1, _mm_or_si128(_mm_and_si128(mask_hi, hi),
                                        _mm_andnot_si128(mask_hi, _mm_loadu_si128(at + 1))));
#else
  for (int k = 0; k < n; ++k) cells[k] = static_cast<con::cell>(attr | w[k]);
#endif
}

// Moves rows 1 to rows up by one, a row at a time: a row's loads come before its stores, and
// each row lies past the one it lands on. Faster here than memmove, which on these machines
// takes its slow path for copies that overlap this closely.
void move_rows_up(con::cell* video, int rows) {
#if defined(TVK_RENDERER_SSE2)
  for (int row = 0; row < rows; ++row) {
    auto* to = reinterpret_cast<__m128i*>(video + row * con::kColumns);
    const __m128i* from = to + con::kColumns * sizeof(con::cell) / sizeof(__m128i);
    const __m128i v0 = _mm_loadu_si128(from), v1 = _mm_loadu_si128(from + 1);
    const __m128i v2 = _mm_loadu_si128(from + 2), v3 = _mm_loadu_si128(from + 3);
    const __m128i v4 = _mm_loadu_si128(from + 4), v5 = _mm_loadu_si128(from + 5);
    const __m128i v6 = _mm_loadu_si128(from + 6), v7 = _mm_loadu_si128(from + 7);
    const __m128i v8 = _mm_loadu_si128(from + 8), v9 = _mm_loadu_si128(from + 9);
    _mm_storeu_si128(to, v0);
    _mm_storeu_si128(to + 1, v1);
    _mm_storeu_si128(to + 2, v2);
    _mm_storeu_si128(to + 3, v3);
    _mm_storeu_si128(to + 4, v4);
    _mm_storeu_si128(to + 5, v5);
    _mm_storeu_si128(to + 6, v6);
    _mm_storeu_si128(to + 7, v7);
    _mm_storeu_si128(to + 8, v8);
    _mm_storeu_si128(to + 9, v9);
  }
#else
  std::memmove(video, video + con::kColumns,
               static_cast<std::size_t>(rows) * con::kColumns * sizeof(con::cell));
#endif
}

// The length of the run of plain bytes at the start of w (16 readable bytes), at most 16.
[[gnu::always_inline]] inline int plain_run(const unsigned char* w) {
#if defined(TVK_RENDERER_SSE2)
  return std::countr_one(plain_bytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w))));
#else
  int n = 0;
  while (n < kWide && kByteClass.of[w[n]] == kWrite) ++n;
  return n;
#endif
}

// The number of parameter bytes at the start of 16 readable bytes, at most 16.
[[gnu::always_inline]] inline unsigned parameter_bytes(const unsigned char* w) {
#if defined(TVK_RENDERER_SSE2)
  return static_cast<unsigned>(
      std::countr_one(parameter_lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)))));
#else
  unsigned count = 0;
  while (count < kWide && is_parameter(w[count])) ++count;
  return count;
#endif
}

// b has 65 + 15 readable bytes.
[[gnu::always_inline]] inline Masks masks_of(const unsigned char* b) {
  Masks m;
#if defined(TVK_RENDERER_SSE2)
  for (int q = 0; q < 4; ++q) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * q));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * q + 1));
    const __m128i esc_bracket = _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(kEsc)),
                                              _mm_cmpeq_epi8(next, _mm_set1_epi8('[')));
    const auto shift = static_cast<unsigned>(16 * q);
    m.stop |= static_cast<std::uint64_t>(~plain_bytes(bytes) & 0xffff) << shift;
    m.parameter |= static_cast<std::uint64_t>(parameter_lanes(bytes)) << shift;
    m.sequence |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(esc_bracket)))
                  << shift;
  }
#else
  for (unsigned k = 0; k < kBlock; ++k) {
    const std::uint64_t bit = std::uint64_t{1} << k;
    if (kByteClass.of[b[k]] != kWrite) m.stop |= bit;
    if (is_parameter(b[k])) m.parameter |= bit;
    if (b[k] == kEsc && b[k + 1] == '[') m.sequence |= bit;
  }
#endif
  return m;
}

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// The number of bits set, without a library call where the machine has no instruction for it.
inline int bit_count(std::uint64_t x) {
#if defined(__POPCNT__) || !defined(__x86_64__)
  return std::popcount(x);
#else
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
#endif
}

constexpr std::size_t kListSlack = 8;

void copy_padded(unsigned char* copy, const unsigned char* text, std::size_t length) {
  std::memcpy(copy, text, length);
  std::memset(copy + length, 0, kPadding);
}

// Writes the index of each of the count bits set in stop, plus base, from out on, kSequenceStop
// added where the bit is set in sequences too, and returns count. Eight are written at a time
// whatever the count, past it into the spare entries; the top bit keeps the count of trailing
// zeros defined once the word is used up. Inlined into a build with BMI, the counts and the
// clearing of the lowest bit are single instructions.
[[gnu::always_inline]] inline int list_counted_stops(std::uint64_t stop, std::uint64_t sequences,
                                                     unsigned base, int count, std::uint16_t* out) {
  const std::uint16_t* const end = out + count;
  do {
#pragma GCC unroll 8
    for (int e = 0; e < 8; ++e) {
      const auto at = static_cast<unsigned>(std::countr_zero(stop | kTopBit));
      const auto starts = static_cast<unsigned>(sequences >> at & 1);
      out[e] = static_cast<std::uint16_t>((base + at) | starts * kSequenceStop);
      stop &= stop - 1;
    }
    out += 8;
  } while (out < end);
  return count;
}

[[gnu::always_inline]] inline int list_stops(std::uint64_t stop, std::uint64_t sequences,
                                             unsigned base, std::uint16_t* out) {
  return list_counted_stops(stop, sequences, base, bit_count(stop), out);
}

#include "viewer/renderer_listed.inc"

}  // namespace baseline

// Reads a text a step at a time: a run of plain bytes, then a sequence or another byte. Takes
// any text, and every output delay; runs are found 16 bytes at a time.
void write_steps(const unsigned char* s, std::size_t length) {
  Pen<false> pen;
  // Near its end, 16 bytes are read from a copy of the text's last 16 bytes followed by NULs.
  alignas(16) unsigned char tail[2 * kWide] = {};
  const std::size_t tail_bytes = std::min<std::size_t>(length, kWide);
  std::memcpy(tail + kWide - tail_bytes, s + length - tail_bytes, tail_bytes);
  const auto bytes_at = [&](std::size_t i) {
    return i + kWide <= length ? s + i : tail + (i + kWide - length);
  };

  Action slow;  // a sequence too long for the memo
  std::size_t i = 0;
  while (i < length) {
    const unsigned char* w = bytes_at(i);
    const int n = std::min(baseline::plain_run(w), pen.wide_end - pen.pos);
    if (n > 0) {  // a run of plain characters that cannot scroll
      baseline::put_run(pen, w, n);
      i += static_cast<std::size_t>(n);
      if (n == kWide) continue;
    }

    // The byte after a run: the NUL at the end, a sequence, a control, or a character that
    // scrolls or waits.
    const unsigned char b = s[i];
    if (b == kEsc && s[i + 1] == '[') {
      const std::size_t p = i + 2;
      const unsigned char* params = bytes_at(p);
      const unsigned count = baseline::parameter_bytes(params);
      std::size_t at = p + count;
      if (count == kWide) {  // the parameters may go on past the 16 bytes looked at
        Parameters unused;
        at = scan_parameters(s, p, unused);
      }
      i = pen.sequence(s, at, action_at(s, p, params, at, slow)) + 1;
    } else {
      pen.control(b, i);
      ++i;
    }
    pen.scroll_check();
  }
  pen.store();
}

#if defined(TVK_RENDERER_AVX)
// AVX2 with BMI1, BMI2 and POPCNT (x86-64-v3): 32 bytes at a time, the stops listed by their
// trailing zeros, and runs written back over the cells past them as in SSE2.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,popcnt,lzcnt")
#endif
namespace avx2 {

// As the SSE2 one, 32 bytes at a time.
void move_rows_up(con::cell* video, int rows) {
  for (int row = 0; row < rows; ++row) {
    auto* to = reinterpret_cast<__m256i*>(video + row * con::kColumns);
    const __m256i* from = to + con::kColumns * sizeof(con::cell) / sizeof(__m256i);
    const __m256i v0 = _mm256_loadu_si256(from), v1 = _mm256_loadu_si256(from + 1);
    const __m256i v2 = _mm256_loadu_si256(from + 2), v3 = _mm256_loadu_si256(from + 3);
    const __m256i v4 = _mm256_loadu_si256(from + 4);
    _mm256_storeu_si256(to, v0);
    _mm256_storeu_si256(to + 1, v1);
    _mm256_storeu_si256(to + 2, v2);
    _mm256_storeu_si256(to + 3, v3);
    _mm256_storeu_si256(to + 4, v4);
  }
}

// b has 65 + 31 readable bytes.
[[gnu::always_inline]] inline Masks masks_of(const unsigned char* b) {
  // NUL and 8 to 13 but 11, by their low four bits among the bytes up to 13.
  const __m256i low_controls = _mm256_setr_epi8(1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 1,
                                                0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0);
  Masks m;
  for (int half = 0; half < 2; ++half) {
    const unsigned char* at = b + 32 * half;
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i up_to_13 = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, _mm256_set1_epi8(13)), bytes);
    const __m256i controls = _mm256_and_si256(
        up_to_13, _mm256_cmpeq_epi8(_mm256_shuffle_epi8(low_controls, bytes), _mm256_set1_epi8(1)));
    const __m256i esc = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(kEsc)));
    const __m256i del = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(127));
    const __m256i above = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    const __m256i to_semicolon =
        _mm256_cmpeq_epi8(_mm256_min_epu8(above, _mm256_set1_epi8(11)), above);
    const __m256i colon = _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(':'));
    const __m256i sequence = _mm256_and_si256(esc, _mm256_cmpeq_epi8(next, _mm256_set1_epi8('[')));
    const auto bits = [half](__m256i v) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)))
             << (32 * half);
    };
    m.stop |= bits(_mm256_or_si256(controls, _mm256_or_si256(esc, del)));
    m.parameter |= bits(_mm256_andnot_si256(colon, to_semicolon));
    m.sequence |= bits(sequence);
  }
  return m;
}

// As the SSE2 one, with the machine's own count of bits.
[[gnu::always_inline]] inline int list_stops(std::uint64_t stop, std::uint64_t sequences,
                                             unsigned base, std::uint16_t* out) {
  return baseline::list_counted_stops(stop, sequences, base, static_cast<int>(_mm_popcnt_u64(stop)),
                                      out);
}

constexpr std::size_t kListSlack = 8;

using baseline::copy_padded;

// Writes n plain bytes from w (16 readable bytes), n at most 16, into the 16 cells from cells on,
// in the colours of attr; the cells past the run are written back as they were.
[[gnu::always_inline]] inline void put_cells(con::cell* cells, const unsigned char* w, int n,
                                             con::cell attr) {
  const __m256i chars = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)));
  const __m256i filled = _mm256_or_si256(chars, _mm256_set1_epi16(static_cast<short>(attr)));
  const __m256i first =
      _mm256_load_si256(reinterpret_cast<const __m256i*>(baseline::kFirstCells.lane[n]));
  auto* at = reinterpret_cast<__m256i*>(cells);
  _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), filled, first));
}

#include "viewer/renderer_listed.inc"

}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// AVX-512 (F, BW, VL, VBMI2) with BMI2: one 64-byte compare per class, the stops packed by a
// byte compress, and runs written by a masked store, which leaves the cells past them alone.
#if defined(__clang__)
#pragma clang attribute push(                                                               \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt,lzcnt"))), \
    apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,bmi2,popcnt,lzcnt")
// GCC 12's AVX-512 headers start some results from an undefined value, which it then warns of.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
namespace avx512 {

// b has 65 readable bytes.
[[gnu::always_inline]] inline Masks masks_of(const unsigned char* b) {
  const __m512i bytes = _mm512_loadu_si512(b);
  const __m512i next = _mm512_loadu_si512(b + 1);
  // NUL and 8 to 13 but 11, by their low four bits among the bytes up to 13.
  const __m512i low_controls =
      _mm512_broadcast_i32x4(_mm_setr_epi8(1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0));
  const __mmask64 up_to_13 = _mm512_cmple_epu8_mask(bytes, _mm512_set1_epi8(13));
  const __mmask64 controls = _mm512_mask_test_epi8_mask(
      up_to_13, _mm512_shuffle_epi8(low_controls, bytes), _mm512_set1_epi8(1));
  const __mmask64 esc = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(static_cast<char>(kEsc)));
  const __mmask64 del = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(127));
  const __mmask64 to_semicolon =
      _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(11));
  const __mmask64 colon = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(':'));
  Masks m;
  m.stop = _cvtmask64_u64(controls) | _cvtmask64_u64(esc) | _cvtmask64_u64(del);
  m.parameter = _cvtmask64_u64(to_semicolon) & ~_cvtmask64_u64(colon);
  m.sequence = _cvtmask64_u64(_mm512_mask_cmpeq_epi8_mask(esc, next, _mm512_set1_epi8('[')));
  return m;
}

// Writes the index of each bit set in stop, plus base, from out on, kSequenceStop added where
// the bit is set in sequences too, and returns how many: the bit indexes packed by a compress,
// with the sequence mark in their top bit, and 32 entries written at a time.
[[gnu::always_inline]] inline int list_stops(std::uint64_t stop, std::uint64_t sequences,
                                             unsigned base, std::uint16_t* out) {
  const __m512i index = _mm512_set_epi8(
      63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41,
      40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18,
      17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512i marked = _mm512_mask_blend_epi8(_cvtu64_mask64(sequences), index,
                                                _mm512_or_si512(index, _mm512_set1_epi8(-128)));
  const __m512i packed = _mm512_maskz_compress_epi8(_cvtu64_mask64(stop), marked);
  const __m512i at = _mm512_set1_epi16(static_cast<short>(base));
  // (index + base) | (mark << 8 & kSequenceStop)
  const auto entries = [&](__m256i bytes) {
    const __m512i words = _mm512_cvtepu8_epi16(bytes);
    const __m512i placed = _mm512_add_epi16(_mm512_and_si512(words, _mm512_set1_epi16(63)), at);
    return _mm512_ternarylogic_epi32(placed, _mm512_slli_epi16(words, 8),
                                     _mm512_set1_epi16(static_cast<short>(kSequenceStop)), 0xf8);
  };
  const int count = static_cast<int>(_mm_popcnt_u64(stop));
  _mm512_storeu_si512(out, entries(_mm512_castsi512_si256(packed)));
  if (count > 32) _mm512_storeu_si512(out + 32, entries(_mm512_extracti64x4_epi64(packed, 1)));
  return count;
}

constexpr std::size_t kListSlack = 64;

// Copies the text and kPadding NULs or more after it, a block at a time: the loads read no byte
// past the text, and put zeros in its place.
[[gnu::always_inline]] inline void copy_padded(unsigned char* copy, const unsigned char* text,
                                               std::size_t length) {
  for (std::size_t k = 0; k < length + kPadding; k += kBlock) {
    const std::size_t left = k < length ? length - k : 0;
    const __mmask64 readable = _cvtu64_mask64(
        _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(std::min<std::size_t>(left, kBlock))));
    _mm512_store_si512(copy + k, _mm512_maskz_loadu_epi8(readable, text + k));
  }
}

// Writes n plain bytes from w (16 readable bytes), n at most 16, into the cells from cells on,
// in the colours of attr.
[[gnu::always_inline]] inline void put_cells(con::cell* cells, const unsigned char* w, int n,
                                             con::cell attr) {
  const __m256i chars = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w)));
  const __m256i filled = _mm256_or_si256(chars, _mm256_set1_epi16(static_cast<short>(attr)));
  _mm256_mask_storeu_epi16(
      cells, static_cast<__mmask16>(_bzhi_u32(0xffff, static_cast<unsigned>(n))), filled);
}

#include "viewer/renderer_listed.inc"

}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
#endif

void write_listed(const unsigned char* s, std::size_t length) {
#if defined(TVK_RENDERER_AVX)
  if (renderer_path == RendererPath::kAvx512) return avx512::write_listed(s, length);
  if (renderer_path == RendererPath::kAvx2) return avx2::write_listed(s, length);
#endif
  baseline::write_listed(s, length);
}

}  // namespace

void SCROLL_UP() {
  con::cell* video = renderer.video;
  // The spill row must lie inside the 65536 cells, whatever screen_rows holds.
  const int rows = std::min<int>(renderer.screen_rows, kLastCell / con::kColumns - 1);
  // Rows 1 to screen_rows, the spill row among them, each move up by one.
#if defined(TVK_RENDERER_AVX)
  if (renderer_path != RendererPath::kBaseline) {
    avx2::move_rows_up(video, rows);
  } else {
    baseline::move_rows_up(video, rows);
  }
#else
  baseline::move_rows_up(video, rows);
#endif
  blank_spill_row(video + rows * con::kColumns);
}

void ANSI_WRITE(const char* text) {
  const std::size_t length = std::strlen(text);
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  if (length > kCopied || renderer.output_delay > 0) return write_steps(s, length);
  write_listed(s, length);
}

}  // namespace view
