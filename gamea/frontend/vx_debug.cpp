/*
 * Draws text straight into a 16-bit frame buffer, starting at a cursor held in shared words, so
 * that one call goes on where the last ended. Each character becomes a 5 x 7 grid of flags, read
 * from one of two fonts, and is then drawn pixel by pixel with a dark edge. Three empty routines
 * are also entered in the function table during static initialisation.
 */
#include "gamea/frontend/vx_debug.h"

#include "gamea/console/hlv_boot.h"
#include "gamea/console/hlv_tables.h"
#include "gamea/engine/vx_frame.h"

HLV_BEGIN

namespace {

// The 35 lit flags of a glyph, or false when the font names memory that is
// not there.
bool glyph_bits(s32 index, bool lit[7][5]) {
  const u32 n = 2 * VX_DBG_GLYPH_WORDS;
  const u8* rows = nullptr;
  bool native = false;
  if (D_8028DDD8) {
    rows = static_cast<const u8*>(hlv_rdram_span(D_8028F2A0[index], n));
  } else {
    rows = static_cast<const u8*>(hlv_rdram_span(VX_DBG_FONT + index * n, n));
    native = true;  // lifted to host order
  }
  if (!rows) return false;
  for (s32 i = 0; i < s32(VX_DBG_GLYPH_WORDS); i++) {
    u16 v;
    if (native) {
      const auto* w = reinterpret_cast<const u16*>(rows);
      v = w[i];
    } else {
      v = hlv_be16(rows + 2 * i);
    }
    lit[i / 5][i % 5] = v != 0;
  }
  return true;
}

// The range test comes before the array access, so the drawing loop may ask about neighbours
// outside the grid and gets false.
bool lit_at(const bool lit[7][5], s32 x, s32 y) { return x >= 0 && x < 5 && y >= 0 && y < 7 && lit[y][x]; }

}  // namespace

void VxDebugPrint(const char* text) {
  const s32 shift = D_8028A850 ? 1 : 0;
  const s32 width = D_8028AAB0 << shift, height = D_8028AAB4 << shift;
  // These limits also keep the byte count below small: at most 640 * 480 * 2 = 614400.
  if (width <= 0 || height <= 0 || width > 640 || height > 480) return;
  u8* fb = static_cast<u8*>(hlv_rdram_span(D_8031AA28[(D_8028A85C ^ 1) & 1], u32(width * height * 2)));
  if (!fb || !text) return;
  s32 col = D_8028DDD0, row = D_8028DDD4;
  const u16 colour = u16(D_8028DDDC);
  for (const char* p = text; *p; p++) {
    s32 c = u8(*p);
    // A new line goes down 8 rows and back to column 16, or 9 rows and column 64 when shift is 1.
    if (c == '\n') {
      row += 8 + shift;
      col = 16 << (2 * shift);
      continue;
    }
    // Lower case shares the capitals' glyphs: 'a' (97) becomes 65, index 33. Characters the font
    // lacks, such as '~' with index 94, fall back to glyph 0.
    if (c >= 'a' && c <= 'z') c -= 32;
    s32 index = c >= 32 && c <= 126 ? c - 32 : 0;
    if (index >= s32(VX_DBG_GLYPHS)) index = 0;
    bool lit[7][5];
    if (glyph_bits(index, lit)) {
      // The loops reach one pixel beyond the glyph on each side to leave room for the edge. Pixels
      // neither lit nor beside a lit one keep the picture behind them.
      for (s32 y = -1; y <= 7; y++) {
        for (s32 x = -1; x <= 5; x++) {
          const s32 px = col + x, py = row + y;
          if (px < 0 || px >= width || py < 0 || py >= height) continue;
          u8* at = fb + 2 * (py * width + px);
          if (lit_at(lit, x, y)) {
            hlv_put_be16(at, colour);
            continue;
          }
          bool edge = false;
          for (s32 dy = -1; dy <= 1 && !edge; dy++)
            for (s32 dx = -1; dx <= 1 && !edge; dx++) edge = lit_at(lit, x + dx, y + dy);
          if (edge) hlv_put_be16(at, VX_DBG_OUTLINE);
        }
      }
    }
    col += 6 + shift;
  }
  D_8028DDD0 = col;
  D_8028DDD4 = row;
}

void VxStub80254870() {}
void VxStub80254F2C() {}
void VxStub80217C8C() {}

namespace {
// The empty routines are reached through the function table at the
// addresses the console code has them.
const hlv_fn_entry kFns[] = {
    {0x80254870, VxStub80254870},
    {0x80254F2C, VxStub80254F2C},
    {0x80217C8C, VxStub80217C8C},
};
const int kRegistered = (hlv_fns_add(kFns, 3), 0);
}  // namespace

HLV_END
