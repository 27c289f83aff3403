// Run-time library routines with the release's behaviour.
#include "gameb/platform/runtime.h"

#include "gameb/platform/chkfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Gives C run-time results that do not depend on the host's library. The text, number and sort
// routines keep no state; the random generator and the exit table hold theirs in statics without
// locks, so calls to them must not overlap between threads. VxChkFReadLine takes LF, CR and CR LF
// alike as a line end.
VX_NS_BEGIN

static int lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
static int upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

int32_t vx_stricmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The casts keep bytes above 127 positive, so they order after ASCII; "a" against "C" gives 97
    // - 99 = -2.
    int ca = lower((unsigned char)*a), cb = lower((unsigned char)*b);
    if (ca != cb || !ca) return ca - cb;
  }
}

char* vx_strupr(char* text) {
  for (char* p = text; p && *p; ++p) *p = char(upper((unsigned char)*p));
  return text;
}

char* vx_itoa(int value, char* buffer, int radix) {
  char* p = buffer;
  if (radix < 2 || radix > 36) {
    *p = 0;
    return buffer;
  }
  uint32_t v = uint32_t(value);
  if (radix == 10 && value < 0) {
    *p++ = '-';
    // Unsigned negation also covers the lowest int: -2147483648 becomes 2147483648, which a signed
    // int could not hold.
    v = 0u - v;
  }
  char digits[33];
  int n = 0;
  // Digits come out lowest first and are copied back in reverse; testing at the end lets 0 produce
  // "0".
  do {
    uint32_t d = v % uint32_t(radix);
    digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
    v /= uint32_t(radix);
  } while (v);
  while (n) *p++ = digits[--n];
  *p = 0;
  return buffer;
}

static uint32_t s_holdrand = 1;

void vx_srand(uint32_t seed) { s_holdrand = seed; }

int32_t vx_rand(void) {
  s_holdrand = s_holdrand * 214013u + 2531011u;
  // From the initial state 1 the new state is 2745024, and its bits 16 to 30 give 41.
  return int((s_holdrand >> 16) & 0x7FFF);
}

static void swap_bytes(char* a, char* b, size_t width) {
  if (a == b) return;
  while (width--) {
    char t = *a;
    *a++ = *b;
    *b++ = t;
  }
}

// Selection sort of lo..hi (inclusive): the largest goes last, a later
// element replacing the current largest only when strictly greater.
static void shortsort(char* lo, char* hi, size_t width, int (*compare)(const void*, const void*)) {
  while (hi > lo) {
    char* max = lo;
    for (char* p = lo + width; p <= hi; p += width)
      if (compare(p, max) > 0) max = p;
    swap_bytes(max, hi, width);
    hi -= width;
  }
}

void vx_qsort(void* base, size_t count, size_t width, int (*compare)(const void*, const void*)) {
  if (count < 2 || width == 0) return;
  char* lostk[32];
  char* histk[32];
  int sp = 0;
  char* lo = static_cast<char*>(base);
  char* hi = lo + width * (count - 1);
  for (;;) {
    size_t size = size_t(hi - lo) / width + 1;
    if (size < 9) {
      shortsort(lo, hi, width, compare);
    } else {
      swap_bytes(lo + (size / 2) * width, lo, width);
      char* low = lo;
      char* high = hi + width;
      for (;;) {
        // lo holds the pivot during both scans; each steps before it tests, which is why high
        // starts one element past hi.
        do low += width; while (low <= hi && compare(low, lo) <= 0);
        do high -= width; while (high > lo && compare(high, lo) >= 0);
        if (high < low) break;
        swap_bytes(low, high, width);
      }
      swap_bytes(lo, high, width);
      // Left part lo .. high - 1, right part low .. hi.
      size_t nleft = size_t(high - lo) / width;
      size_t nright = low <= hi ? size_t(hi - low) / width + 1 : 0;
      if (nleft >= nright) {
        // Stacking the larger part and going on with the smaller at least halves the range each
        // time, which bounds the stack: of 100 elements split 70 and 29, the 70 wait.
        if (nleft > 1) { lostk[sp] = lo; histk[sp] = high - width; ++sp; }
        if (nright > 1) { lo = low; continue; }
      } else {
        if (nright > 1) { lostk[sp] = low; histk[sp] = hi; ++sp; }
        if (nleft > 1) { hi = high - width; continue; }
      }
    }
    if (--sp < 0) return;
    lo = lostk[sp];
    hi = histk[sp];
  }
}

static VxOnExitFn s_onexit[64];
static int s_nonexit;

static void run_onexit(void) {
  while (s_nonexit > 0) {
    // The count drops before the call, so a routine that fn itself registers still runs in this
    // loop.
    VxOnExitFn fn = s_onexit[--s_nonexit];
    if (fn) fn();
  }
}

VxOnExitFn vx_onexit(VxOnExitFn fn) {
  if (s_nonexit >= 64) return nullptr;
  static bool installed = false;
  if (!installed) {
    installed = true;
    atexit(run_onexit);
  }
  s_onexit[s_nonexit++] = fn;
  return fn;
}

VxOnExitFn vx_dllonexit(VxOnExitFn fn) { return vx_onexit(fn); }

void* VxOperatorNew(size_t size) { return malloc(size ? size : 1); }

void VxOperatorDelete(void* p) { free(p); }

static bool line_end(int c, FILE* f) {
  if (c == '\n') return true;
  if (c != '\r') return false;
  int next = fgetc(f);
  if (next != '\n' && next != EOF) ungetc(next, f);
  return true;
}

char* VxChkFReadLine(char* buffer, int size, VxChkFile* file) {
  if (size < 2 || !file || !file->stream) return nullptr;
  FILE* f = file->stream;
  int n = 0;
  for (;;) {
    int c = fgetc(f);
    if (c == EOF) {
      // A last line without a line end is returned as it stands, with no line feed added.
      if (n == 0) return nullptr;
      buffer[n] = 0;
      return buffer;
    }
    if (line_end(c, f)) break;
    // Two bytes stay reserved for the line feed and the terminator: size 10 takes 8 characters,
    // and the ninth is pushed back.
    if (n == size - 2) {  // no room: the rest of the line comes next time
      ungetc(c, f);
      break;
    }
    buffer[n++] = char(c);
  }
  buffer[n++] = '\n';
  buffer[n] = 0;
  return buffer;
}

VX_NS_END
