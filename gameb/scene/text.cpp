// Race text: string emission, measuring and the time entries.
#include "gameb/scene/text.h"

#include <cstdio>
#include <cstring>

#include "app/vx_hooks.h"
#include "gameb/platform/datalift.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/dlprim.h"
#include "gameb/scene/frame.h"

// Turns strings into display-list commands, one textured rectangle per glyph, with % codes inside
// the string switching colours. VxTextDraw aligns the text with VxFontMeasure, stores the pen in
// globals and calls VxTextEmitString, which reads pen, size and colours from there. Size,
// alignment and any custom colours must therefore be set before drawing. With g_aVxEntRecs[17]
// set, emission doubles positions and sizes, while measuring halves its result back to the
// caller's units.
VX_NS_BEGIN

uint8_t g_aVxFontBlockLarge[VX_FONT_CELLS * VX_FONT_CELL_LARGE + VX_FONT_PAGE_LARGE - VX_FONT_CELL_LARGE];
uint8_t g_aVxFontBlockSmall[VX_FONT_CELLS * VX_FONT_CELL_SMALL + VX_FONT_PAGE_SMALL - VX_FONT_CELL_SMALL];
uint8_t g_aVxFontClass[96];
int32_t g_aVxFontOffLarge[56];
int32_t g_aVxFontOffSmall[56];
uint8_t g_aVxFontRampLargeA[VX_FONT_RAMP];
uint8_t g_aVxFontRampLargeB[VX_FONT_RAMP];
uint8_t g_aVxFontRampSmallA[VX_FONT_RAMP];
uint8_t g_aVxFontRampSmallB[VX_FONT_RAMP];
int32_t DAT_104abb28, DAT_104abb2c;
int32_t DAT_104abb4c;
int32_t DAT_104abb50, DAT_104abb54, DAT_104abb58;
int32_t DAT_100a6c68, DAT_100a6c6c, DAT_100a6c70;
int32_t DAT_1184c47c, DAT_1184c46c;

namespace {

// One of the two glyph sets. Widths are differences of neighbouring off entries, and divisor is
// the text size at which a glyph is drawn at its cell width.
struct Face {
  const uint8_t* block;
  int32_t cell;
  const int32_t* off;
  int32_t divisor;
  uint32_t lrt;
  const uint8_t* ramp;
  int32_t page;
};

int32_t hires(void) { return g_aVxEntRecs[17] ? 1 : 0; }

// Takes the size after doubling, so a size of 20 uses the small set normally and, as 40, the large
// one in high resolution.
Face face_for(int32_t s) {
  if (s >= 25)
    return {g_aVxFontBlockLarge, VX_FONT_CELL_LARGE, g_aVxFontOffLarge, 40, 158,
            g_4B0360 ? g_aVxFontRampLargeB : g_aVxFontRampLargeA, DAT_1184c47c};
  return {g_aVxFontBlockSmall, VX_FONT_CELL_SMALL, g_aVxFontOffSmall, 20, 78,
          g_4B0360 ? g_aVxFontRampSmallB : g_aVxFontRampSmallA, DAT_1184c46c};
}

// The glyph cell of character c, or -1 when the tables hold none for it.
int32_t glyph_cell(uint8_t c) {
  // The class table starts at character 33, so 'A' (65) reads entry 32.
  if (c < 33 || c - 33 >= VX_FONT_CLASSES) return -1;
  const int32_t n = g_aVxFontClass[c - 33];
  return n < VX_FONT_CELLS ? n : -1;
}

// Glyph width in cell texels; an extent pair out of order gives none.
int32_t glyph_w(const Face& f, int32_t n) {
  const int32_t w = f.off[n + 1] - f.off[n];
  return w > 0 && w <= 64 ? w : 0;
}

// The code letters: primitive and environment colour of each.
struct Code {
  char c;
  uint32_t prim, env;
};
const Code k_codes[] = {{'0', 0x000000FFu, 0x000000FFu}, {'1', 0xFFFFFFFFu, 0xFFFFFFFFu}, {'w', 0xFFFFFFFFu, 0xFFFFFFFFu},
                        {'5', 0x808080FFu, 0x808080FFu}, {'O', 0xFF7800FFu, 0xFF7800FFu}, {'Y', 0xFFFA80FFu, 0xD2C869FFu},
                        {'b', 0x0000C8FFu, 0x0000C8FFu}, {'g', 0x009600FFu, 0x009600FFu}, {'o', 0xCD5F00FFu, 0xCD5F00FFu},
                        {'p', 0xC800C8FFu, 0xC800C8FFu}, {'r', 0xBE0000FFu, 0xC80000FFu}, {'y', 0xFFF500FFu, 0xD2BE00FFu}};

const Code* code_of(char c) {
  for (const Code& k : k_codes)
    if (k.c == c) return &k;
  return nullptr;
}

int32_t hexv(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses a %x colour code's six digits at p; -1 unless all are there.
int32_t hex6(const char* p) {
  int32_t v = 0;
  // The terminating null is no hex digit, so a short string stops the loop before anything past
  // its end is read.
  for (int i = 0; i < 6; ++i) {
    const int32_t h = hexv(p[i]);
    if (h < 0) return -1;
    v = v << 4 | h;
  }
  return v;
}

// Keeps a coordinate inside its 12-bit field, as a negative or oversized one would spill into the
// value packed beside it.
uint32_t clamp12(int32_t v) { return uint32_t(v < 0 ? 0 : v) & 0xFFF; }

void emit_glyph(const Face& f, int32_t n, int32_t s, int32_t* x, int32_t top, int32_t bottom) {
  const int32_t w = glyph_w(f, n);
  const uint32_t rec = uint32_t(f.page) & 0xFFFFFF;
  vx_dl_emit(0xDD000000u | rec, vx_addr32(f.block + n * f.cell));
  vx_dl_emit(0xDC000000u | rec, 1);
  vx_dl_emit(0xDE000000u, 0x3F800000u);
  vx_dl_emit(0xDF000000u, 0xBF800000u);
  // The tile's width goes in as quarter texels plus two: a glyph 20 wide gives 82.
  vx_dl_emit(0xF2002002u, (uint32_t(w * 4 + 2) & 0xFFF) << 12 | f.lrt);
  // The rectangle is one texel wider than the pen's step, so neighbouring glyphs overlap slightly.
  // At size 40 in the large face a width of 20 draws 21 and advances 20.
  const int32_t right = *x + (w + 1) * s / f.divisor;
  vx_dl_emit(0xE3000000u | clamp12(right) << 12 | clamp12(bottom), clamp12(*x) << 12 | clamp12(top));
  *x += w * s / f.divisor;
}

}  // namespace

// Registers the glyph and ramp buffers whose addresses the text commands carry; VxTextEmitString
// calls it before emitting the first of them.
void vx_font_blocks(void) {
  vx_dl_block_add(g_aVxFontBlockLarge, sizeof g_aVxFontBlockLarge);
  vx_dl_block_add(g_aVxFontBlockSmall, sizeof g_aVxFontBlockSmall);
  vx_dl_block_add(g_aVxFontRampLargeA, sizeof g_aVxFontRampLargeA);
  vx_dl_block_add(g_aVxFontRampLargeB, sizeof g_aVxFontRampLargeB);
  vx_dl_block_add(g_aVxFontRampSmallA, sizeof g_aVxFontRampSmallA);
  vx_dl_block_add(g_aVxFontRampSmallB, sizeof g_aVxFontRampSmallB);
}

// The first triple is the environment colour and the second the primitive colour. Nothing in these
// functions clears the flag, so the pair stays in force for later strings.
void VxTextSetColors(int32_t er, int32_t eg, int32_t eb, int32_t pr, int32_t pg, int32_t pb) {
  DAT_100a6c68 = er & 0xFF, DAT_100a6c6c = eg & 0xFF, DAT_100a6c70 = eb & 0xFF;
  DAT_104abb50 = pr & 0xFF, DAT_104abb54 = pg & 0xFF, DAT_104abb58 = pb & 0xFF;
  DAT_104abb4c = 1;
}

void VxTextEmitString(const char* text) {
  plat_text_emit(text);
  if (!text) return;
  vx_font_blocks();
  const int32_t shift = hires();
  const int32_t s = g_vxTextSize << shift;
  const Face f = face_for(s);
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xBA001402u, 0x100000u);
  const int32_t sel[16] = {1003, 1005, 1002, 1005, 0, 0, 0, 1001, 1000, g_4B0360 ? 1001 : 0, 1002, 0, 0, 0, 0, 1002};
  vx_combine_emit(sel);
  vx_dl_emit(0xB900031Du, 0x0C184240u);
  vx_dl_emit(0xBA000C02u, g_VxEnvOthermode);
  vx_dl_emit(0xBA000E02u, 0);
  vx_dl_emit(0xBA001301u, 0);
  vx_dl_emit(0xBA001001u, 0);
  vx_dl_emit(0xBB000001u, 0xFFFFFFFFu);
  vx_dl_emit(0xE8000000u, 0);
  vx_dl_emit(0xE6000000u, 0);
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xF51001B0u, 0x07000000u);
  vx_dl_emit(0xFD100000u, vx_addr32(f.ramp));
  vx_dl_emit(0xF3000000u, 0x0713F000u);
  vx_dl_emit(0xF56803B0u, 0x01098030u);
  vx_dl_emit(0xF2002002u, 0x0101E09Eu);
  uint32_t env, prim;
  // Custom colours replace the default pair picked by g_vx4B0358; either way alpha is full and
  // codes in the string can still override them.
  if (DAT_104abb4c) {
    env = uint32_t(DAT_100a6c68 & 0xFF) << 24 | uint32_t(DAT_100a6c6c & 0xFF) << 16 | uint32_t(DAT_100a6c70 & 0xFF) << 8 | 0xFF;
    prim = uint32_t(DAT_104abb50 & 0xFF) << 24 | uint32_t(DAT_104abb54 & 0xFF) << 16 | uint32_t(DAT_104abb58 & 0xFF) << 8 | 0xFF;
  } else {
    env = g_vx4B0358 ? 0xFF7F00FFu : 0xC80000FFu;
    prim = g_vx4B0358 ? 0xFFFF7FFFu : 0xE6E600FFu;
  }
  vx_dl_emit(0xFB000000u, env);
  vx_dl_emit(0xFA00FFFFu, prim);
  int32_t x = DAT_104abb28 << shift;
  // The pen's y lies three quarters down the glyph: size 20 starts 15 above it and ends 5 below.
  // The offset is rounded before the shift, so both resolutions place the text alike.
  const int32_t top = (DAT_104abb2c - g_vxTextSize * 30 / 40) << shift;
  const int32_t bottom = top + s;
  const char* p = text;
  while (*p) {
    const uint8_t c = uint8_t(*p);
    if (c == ' ') {
      x += 14 * s / 40 + 1;
      ++p;
      continue;
    }
    if (c == '%') {
      const char a = p[1];
      // A doubled % and one at the very end both draw a percent sign. The latter steps by one, so
      // the loop still meets the terminator.
      if (a == '%' || a == 0) {
        if (const int32_t n = glyph_cell('%'); n >= 0) emit_glyph(f, n, s, &x, top, bottom);
        p += a ? 2 : 1;
        continue;
      }
      // These two codes are swallowed with no effect on colour or pen.
      if (a == 'i' || a == 'n') {
        p += 2;
        continue;
      }
      // Without six valid digits the code falls through to the two-letter form, where 'x' matches
      // no colour and three characters are consumed.
      if (a == 'x' && hex6(p + 2) >= 0) {
        const uint32_t v = uint32_t(hex6(p + 2));
        uint32_t e = 0;
        for (int k = 0; k < 3; ++k) {
          const uint32_t ch = v >> (16 - 8 * k) & 0xFF;
          // The environment colour is the given one with 128 added per channel, capped at 255:
          // %x4000FF yields primitive 4000FF and environment C080FF.
          e |= (ch >= 128 ? 255 : ch + 128) << (24 - 8 * k);
        }
        vx_dl_emit(0xFA00FFFFu, v << 8 | 0xFF);
        vx_dl_emit(0xFB000000u, e | 0xFF);
        p += 8;
        continue;
      }
      const char b = p[2];
      if (!b) break;  // an unfinished code ends the string
      vx_dl_emit(0xE7000000u, 0);
      // The first letter picks the primitive colour and the second the environment colour, so %YY
      // takes both from the 'Y' row. An unknown letter leaves its colour as it was.
      if (const Code* k = code_of(a)) vx_dl_emit(0xFA00FFFFu, k->prim);
      if (const Code* k = code_of(b)) vx_dl_emit(0xFB000000u, k->env);
      p += 3;
      continue;
    }
    if (const int32_t n = glyph_cell(c); n >= 0) emit_glyph(f, n, s, &x, top, bottom);
    ++p;
  }
  // The two modes changed at the start are set to fixed values here, not to whatever was in force
  // before the string.
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xBA001301u, 0x80000u);
  vx_dl_emit(0xBA001402u, 0);
}

// Walks the string without emitting anything and returns its width in the caller's units; null
// measures 0.
int32_t VxFontMeasure(const char* text, int32_t size) {
  if (!text) return 0;
  const int32_t shift = hires();
  const int32_t d = size << shift;
  const Face f = face_for(d);
  int32_t w = 0;
  auto glyph = [&](uint8_t c) {
    // Rounds per glyph just as emit_glyph moves the pen, since rounding the sum once would drift
    // from the drawn width.
    if (const int32_t n = glyph_cell(c); n >= 0) w += glyph_w(f, n) * d / f.divisor;
  };
  const char* p = text;
  while (*p) {
    const uint8_t c = uint8_t(*p);
    if (c == '%') {
      const char a = p[1];
      if (a == '%' || a == 0) {
        glyph('%');
        p += a ? 2 : 1;
      } else if (a == 'i' || a == 'n') {
        p += 2;
      } else if (!p[2]) {
        // An unfinished colour code ends the measurement where it ends the drawing.
        break;
      } else {
        p += 3;  // a colour code; of "%xRRGGBB" the last five digits measure as glyphs
      }
      continue;
    }
    if (c < 33)
      w += 14 * d / 40;
    else
      glyph(c);
    ++p;
  }
  return w >> shift;
}

void VxTextDraw(const char* text, int32_t x, int32_t y) {
  vx_dl_emit(0xB6000000u, 1);
  // Alignment 1 makes x the right end and 2 the centre; other values leave it as the left end. A
  // text 50 wide at x = 160 starts at 110 or 135.
  if (g_vxTextAlign == 1)
    x -= VxFontMeasure(text, g_vxTextSize);
  else if (g_vxTextAlign == 2)
    x -= VxFontMeasure(text, g_vxTextSize) >> 1;
  DAT_104abb28 = x;
  DAT_104abb2c = y;
  VxTextEmitString(text);
}

void VxHudDrawTimeEntry(const char* label, const char* prefix, int32_t x, int32_t y, float seconds) {
  // Negative and NaN times become 0, and the cap keeps the hundredths at 1e9, within int32_t.
  const float t = seconds > 0.0f ? (seconds < 1.0e7f ? seconds : 1.0e7f) : 0.0f;
  // Hundredths are truncated, not rounded: 83.456 s gives 8345, so m is 1 and the text reads
  // 1:23.45.
  const int32_t c = int32_t(t * 100.0f);
  const int32_t m = c / 6000;
  char buf[96];
  // A long prefix is cut to the buffer, which can cost the end of the time.
  snprintf(buf, sizeof buf, "%s%d:%02d.%02d", prefix ? prefix : "", m, c / 100 - m * 60, c % 100);
  VxTextDraw(buf, x, y + 15);
  VxTextDraw(label, x, y);
}

VX_NS_END
