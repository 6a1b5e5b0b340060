// What the renderer's bytes are, and the scan that writes runs of plain characters, its hot
// path: shared by the renderer's loop and the vector scan, which lives in a file of its own.
#pragma once

#include "console/cell.h"

namespace view {

// What a byte outside an escape sequence does. Plain bytes are written as characters; so is an
// ESC that does not start a sequence.
enum ByteClass : unsigned char { kWrite, kEscape, kFormFeed, kRubOut, kTab, kNewLine, kEnd };

inline constexpr unsigned char kEsc = 27;

inline constexpr auto kByteClass = [] {
  struct Table {
    ByteClass of[256] = {};
  } t;
  t.of[0] = kEnd;
  t.of[kEsc] = kEscape;
  t.of[12] = kFormFeed;
  t.of[8] = kRubOut;
  t.of[127] = kRubOut;
  t.of[9] = kTab;
  t.of[13] = kNewLine;
  t.of[10] = kNewLine;
  return t;
}();

// Writes the run of plain bytes (kWrite) at the start of s into cells, in the colours of attr,
// and returns its length: at most room, and s holds at least room bytes. A byte at a time, as
// any machine runs it.
inline int put_plain_bytes(con::cell* cells, const unsigned char* s, int room, con::cell attr) {
  int n = 0;
  while (n < room && kByteClass.of[s[n]] == kWrite) {
    cells[n] = static_cast<con::cell>(attr | s[n]);
    ++n;
  }
  return n;
}

// The same with the vector scan: 16 cells at a time with SSE2 on x86-64, where every machine
// has it; elsewhere it is put_plain_bytes.
int put_plain_run(con::cell* cells, const unsigned char* s, int room, con::cell attr);

}  // namespace view
