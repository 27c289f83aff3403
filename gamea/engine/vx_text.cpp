// The text printer: style setters, escapes, measuring and glyph emission.
// The measure has rules of its own, and callers align with it: a space
// measures one pixel narrower than it is drawn, the bytes the printer skips
// measure as spaces, and a small Japanese glyph measures 14/20 of the size.
#include "gamea/engine/vx_text.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_touch.h"
#include "gamea/console/hlv_trace.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_frame.h"

// Prints strings as textured rectangles in a large or a small font. The setters leave size,
// alignment and colours in globals; VxTextPrint measures the string, stores the aligned start in
// D_803519D0 and calls VxTextEmitString, which sets the drawing state and walks the string with a
// pen. VxTextWidth and walk share next_item, so both split escapes the same way, but each has its
// own width arithmetic. Sizes and positions are doubled inside when D_8028A850 is odd, and the
// measure is halved again before it is returned.
HLV_BEGIN

namespace {

struct colour {
  s32 r, g, b;
};

// Colour letters: primitive, and environment where it differs.
bool letter_colours(u8 c, colour* prim, colour* env) {
  static const struct {
    u8 c;
    colour prim, env;
  } kLetters[] = {
      {'0', {0, 0, 0}, {0, 0, 0}},         {'1', {255, 255, 255}, {255, 255, 255}},
      {'w', {255, 255, 255}, {255, 255, 255}}, {'5', {128, 128, 128}, {128, 128, 128}},
      {'O', {255, 120, 0}, {255, 120, 0}}, {'Y', {255, 250, 128}, {210, 200, 105}},
      {'b', {0, 0, 200}, {0, 0, 200}},     {'g', {0, 150, 0}, {0, 150, 0}},
      {'o', {205, 95, 0}, {205, 95, 0}},   {'p', {200, 0, 200}, {200, 0, 200}},
      {'r', {190, 0, 0}, {200, 0, 0}},     {'y', {255, 245, 0}, {210, 190, 0}},
  };
  for (const auto& l : kLetters)
    if (l.c == c) {
      if (prim) *prim = l.prim;
      if (env) *env = l.env;
      return true;
    }
  return false;
}

u32 rgba(const colour& c) { return u32(c.r & 0xFF) << 24 | u32(c.g & 0xFF) << 16 | u32(c.b & 0xFF) << 8 | 0xFF; }

// The state of one walk over a string.
struct pen {
  s32 s;      // scaled size
  bool small;
  s32 H;      // band height
  s32 trim;
  s64 x;      // scaled x
  s32 top;
  u32 texels, sheet_w;
  const s32* edges;
  bool jp;
  // What the tiles were last set to, so that glyph_tiles can skip commands that would change
  // nothing.
  s32 last_line, last_w, last_h;
  colour prim, env;
};

s32 clamp32(s64 v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF ? -0x7FFFFFFF : s32(v); }

void rect(pen& p, s32 w) {
  // Width 20 at size 60 in a band of 40 draws 30 pixels, with a step of 20480 / 30 = 682 in 1/1024
  // texels.
  const s64 dw = s64(w) * p.s / p.H;
  if (dw <= 0 || dw > 0xFFFF) return;  // nothing to draw, or past any screen
  s64 x0 = p.x, y0 = p.top, x1 = x0 + dw, y1 = y0 + p.s;
  const s32 dsdx = s32((s64(w) << 10) / dw), dtdy = -s32(s64(p.H - 1) * 1024 / p.s);
  // t starts half a texel inside the bottom row and dtdy is negative, so the image is read from
  // its last row upwards.
  s64 s = 16, t = s64(p.H) * 32 - 16;
  // The part left of the screen is cut off and the texture start moves with it. At x0 = -10 and a
  // step of 682, s gains 6820 >> 5 = 213, about 6.7 texels; the shift turns 1/1024 texels into
  // 1/32.
  if (x0 < 0) s += (-x0 * dsdx) >> 5, x0 = 0;
  if (y0 < 0) t += (-y0 * dtdy) >> 5, y0 = 0;
  if (x1 < 0) x1 = 0;
  VxEmitTexRect(clamp32(x0 * 4), clamp32(y0 * 4), clamp32(x1 * 4), clamp32(y1 * 4), s32(s), s32(t), dsdx, dtdy);
}

// Loads texels (e0, t0)-(e1, t0 + H) of an image w texels wide into tile 0.
void glyph_tiles(pen& p, s32 w, s32 e0, s32 e1, s32 t0) {
  // The load includes both end columns, w + 1 texels of one byte, rounded up to 8-byte words: w =
  // 31 needs 4 words, w = 32 needs 5.
  const s32 line = (w + 8) / 8;
  const u32 tile = u32(2) << 18 | 6 << 14 | 2 << 8 | 6 << 4;  // clamp, masks 6
  if (line != p.last_line) VxEmit(0xF5680000u | (u32(line) & 0x1FF) << 9, 0x07000000u | tile);
  VxEmit(0xE6000000u, 0);
  VxEmit(0xF4000000u | (u32(e0) * 4 & 0xFFF) << 12 | (u32(t0) * 4 & 0xFFF),
         0x07000000u | (u32(e1) * 4 & 0xFFF) << 12 | (u32(t0 + p.H) * 4 & 0xFFF));
  if (line != p.last_line) VxEmit(0xF5680000u | (u32(line) & 0x1FF) << 9, tile);
  if (w != p.last_w || p.H != p.last_h)
    VxEmit(0xF2002002u, ((u32(w) * 4 - 2) << 12 & 0xFFF000) | ((u32(p.H) * 4 - 2) & 0xFFF));
  p.last_line = line, p.last_w = w, p.last_h = p.H;
}

// The trim pulls the next glyph closer: width 30 at size 40 in the large font moves the pen by 30
// - 7 = 23.
void advance(pen& p, s32 w) { p.x += s64(w - p.trim) * p.s / p.H; }

void latin(pen& p, u8 byte) {
  if (byte < 0x21 || byte > 0x7F) return;
  const u32 g = D_802A1740[byte - 33];
  if (g + 1 >= VX_FONT_EDGES) return;  // past the edge table: no glyph
  // Edges 100 and 129 give a width of 30. The difference is taken in 64 bits and bounded before it
  // is narrowed.
  const s64 w64 = s64(p.edges[g + 1]) - p.edges[g] + 1;
  if (w64 < -0xFFFF || w64 > 0xFFFF) return;
  const s32 w = s32(w64);
  VxEmit(0xFD680000u | ((p.sheet_w - 1) & 0xFFF), p.texels);
  // Glyphs 0 to 26 lie in the sheet's second band, the others in the first.
  glyph_tiles(p, w, p.edges[g], p.edges[g + 1] + 1, g <= 26 ? p.H : 0);
  rect(p, w);
  advance(p, w);
}

#if HLV_JPN
void japanese(pen& p, u8 b) {
  if (b >= VX_JP_WORDS - 1) return;  // no offset pair for it: nothing drawn
  const s32 w = 36 * p.H / 40;
  VxEmit(0xFD680000u | 35, VxJpGlyphSlot(b));
  glyph_tiles(p, w, 0, w, 0);
  rect(p, w);
  advance(p, w);
}
#endif

void glyph(pen& p, u8 b) {
#if HLV_JPN
  if (p.jp) return japanese(p, b);
#endif
  latin(p, b);
}

void colours(pen& p) {
  VxEmitPipeSync();
  VxEmit(0xFA000000u, rgba(p.prim));
  VxEmit(0xFB000000u, rgba(p.env));
}

// One item of a string: a byte, a literal per cent ("%%", or "%" at the
// end), a marker ("%i", "%n"), the PAL/Japan build's switches ("%j", "%e"),
// a colour escape ("%" and two letters), or "%" and one letter at the end.
enum item_kind { ITEM_BYTE, ITEM_PERCENT, ITEM_MARKER, ITEM_JAPANESE, ITEM_LATIN, ITEM_COLOURS, ITEM_TAIL };
struct item {
  item_kind kind;
  u8 a, b;
};

// Reads the item at t; the bytes it takes, 0 at the string's end.
s32 next_item(const u8* t, item* it) {
  const u8 c = t[0], c1 = c ? t[1] : 0;
  if (c == 0) return 0;
  if (c != '%') return *it = {ITEM_BYTE, c, 0}, 1;
  if (c1 == 0) return *it = {ITEM_PERCENT, 0, 0}, 1;
  if (c1 == '%') return *it = {ITEM_PERCENT, 0, 0}, 2;
  if (c1 == 'i' || c1 == 'n') return *it = {ITEM_MARKER, 0, 0}, 2;
#if HLV_JPN
  if (c1 == 'j' || c1 == 'e') return *it = {c1 == 'j' ? ITEM_JAPANESE : ITEM_LATIN, 0, 0}, 2;
#endif
  if (t[2] == 0) return *it = {ITEM_TAIL, c1, 0}, 2;
  return *it = {ITEM_COLOURS, c1, t[2]}, 3;
}

// Draws the string's glyphs, advancing the pen over them.
void walk(pen& p, const u8* t) {
  item it;
  for (s32 n; (n = next_item(t, &it)) != 0; t += n) {
    switch (it.kind) {
      case ITEM_BYTE:
        if (it.a == ' ')
          p.x += s64(p.s) * 12 / 40 + 1;
        else
          glyph(p, it.a);
        break;
      case ITEM_PERCENT: glyph(p, '%'); break;
      case ITEM_MARKER: break;
      case ITEM_JAPANESE:
      case ITEM_LATIN:
        p.jp = it.kind == ITEM_JAPANESE;
        // Japanese glyphs use the 40-high band even at small sizes, so the height changes with the
        // script; large text has 40 for both.
        if (p.small) p.H = p.jp ? 40 : 20;
        break;
      case ITEM_TAIL:  // both as characters
        glyph(p, '%');
        glyph(p, it.a);
        break;
      case ITEM_COLOURS:
        letter_colours(it.a, &p.prim, nullptr);
        letter_colours(it.b, nullptr, &p.env);
        colours(p);
        break;
    }
  }
}

pen pen_for(s32 size) {
  pen p{};
  p.s = s32(u32(size) << (D_8028A850 & 1));
  // Chosen after scaling: size 20 uses the small font, but doubled to 40 it takes the large one.
  p.small = p.s < 25;
  p.H = p.small ? 20 : 40;
  p.trim = p.small ? 4 : 7;
  p.texels = p.small ? VX_FONT_SMALL_TEXELS : VX_FONT_LARGE_TEXELS;
  p.sheet_w = p.small ? 392 : 704;
  p.edges = p.small ? D_802A187C : D_802A17A0;
  // No real tile has these values, so the first glyph of a string sets its tiles in full.
  p.last_line = p.last_w = p.last_h = -1;
  return p;
}

}  // namespace

void VxTextHighlightOn() { D_8028BDC0[0] = 1; }
void VxTextHighlightOff() { D_8028BDC0[0] = 0; }
void VxTextAltBlendOn() { D_8028BDC8 = 1; }
void VxTextAltBlendOff() { D_8028BDC8 = 0; }
void VxTextAlignLeft() { D_8028BDC4 = 0; }
void VxTextAlignRight() { D_8028BDC4 = 1; }
void VxTextAlignCentre() { D_8028BDC4 = 2; }
void VxTextSetFont(s32 size) { D_803519D8 = size; }

// The first colour becomes the environment and the second the primitive. The flag set here
// outranks the highlight in VxTextEmitString.
void VxTextSetColours(s32 r1, s32 g1, s32 b1, s32 r2, s32 g2, s32 b2) {
  D_8028BDCC = 1;
  D_8028BDD0[0] = r1, D_8028BDD0[1] = g1, D_8028BDD0[2] = b1;
  D_8028BDDC[0] = r2, D_8028BDDC[1] = g2, D_8028BDDC[2] = b2;
}

void VxTextSetColoursRGB(const u8* colour1, const u8* colour2) {
  VxTextSetColours(colour1[0], colour1[1], colour1[2], colour2[0], colour2[1], colour2[2]);
}

s32 VxTextWidth(const char* text, s32 size) {
  if (!text || size <= 0) return 0;
  const s32 sh = D_8028A850 & 1;
  const s64 s = s32(u32(size) << sh);
  const bool small = s < 25;
  const s64 d = small ? 20 : 40;
  const s32* edges = small ? D_802A187C : D_802A17A0;
  bool jp = false;
  s64 e = 0;
  const auto glyph = [&](u8 b) {
    if (jp) {
      e += (small ? 14 : 29) * s / d;
    } else if (s8(b) < '!') {  // 0x01-0x20 and 0x80-0xFF
      e += s * 12 / 40;
    } else if (const u32 g = D_802A1740[b - 33]; g + 1 < VX_FONT_EDGES) {
      // The 6 is the trim of 7 less the one texel latin adds to the width; for the small font it
      // is 4 less 1. These numbers have to change together with pen_for.
      e += s * (s64(edges[g + 1]) - edges[g] - 6 + (small ? 3 : 0)) / d;
    }
  };
  item it;
  for (const u8* t = reinterpret_cast<const u8*>(text); s32 n = next_item(t, &it); t += n) {
    switch (it.kind) {
      case ITEM_BYTE: glyph(it.a); break;
      case ITEM_PERCENT: glyph('%'); break;
      case ITEM_JAPANESE:
      case ITEM_LATIN: jp = it.kind == ITEM_JAPANESE; break;
      case ITEM_TAIL:
        glyph('%');
        glyph(it.a);
        break;
      case ITEM_MARKER:
      case ITEM_COLOURS: break;
    }
  }
  return clamp32(e) >> sh;
}

void VxTextPrint(const char* text, s32 x, s32 y) {
  if (!text) return;
  hlv_trace("text", "%s", text);
  const s32 width = VxTextWidth(text, D_803519D8);
  // With x = 160 and a width of 50, the text starts at 160, 110 or 135. Another alignment value
  // keeps the previous start.
  switch (D_8028BDC4) {
    case 0: D_803519D0[0] = x; break;
    case 1: D_803519D0[0] = hlv_sub32(x, width); break;
    case 2: D_803519D0[0] = hlv_sub32(x, width >> 1); break;
    default: break;
  }
  D_803519D0[1] = y;
  if (hlv_app && hlv_touch_wants(text))
    hlv_touch_text(text, f32(D_803519D0[0]), f32(y), f32(width), f32(D_803519D8));
  VxTextEmitString(text);
}

void VxTextPrintAt(const char* text, f32 fx, f32 fy) {
  const f32 W = f32(D_8028AAB0), H = f32(D_8028AAB4);
  const f32 x = fx * W * 0.0009267578f, y = fy * H * 0.0012148438f;
  // Rejects NaN and values too large to convert to an integer.
  if (!(x > -1e9f && x < 1e9f && y > -1e9f && y < 1e9f)) return;
  // y counts up from the bottom of the screen. On 320 x 240, (1000, 500) scales to 296 and 145, so
  // the text goes to x = 304 and y = 240 - 145 - 9 = 86.
  VxTextPrint(text, s32(x) + 8, D_8028AAB4 - s32(y) - 9);
}

void VxTextEmitString(const char* text) {
  // A size of 0 would be a divisor in rect, so it stops here.
  if (!text || D_803519D8 <= 0) return;
  const s32 sh = D_8028A850 & 1, size = D_803519D8;
  pen p = pen_for(size);
  p.x = s64(D_803519D0[0]) << sh;
  // y lies three quarters of the way down the glyph: size 40 at y = 100 covers 70 to 110.
  p.top = s32(u32(D_803519D0[1] - size * 30 / 40) << sh);
  const bool alt = D_8028BDC8;
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0x00100000u);
  VxEmit(0xFC317E02u, alt ? 0x51FEF3FAu : 0x5FFEF3FAu);
  VxEmit(0xB900031Du, 0x0C184240u);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xBA000E02u, 0);
  VxEmit(0xBA001301u, 0);
  VxEmit(0xBA001001u, 0);
  VxEmit(0xBB000001u, 0xFFFFFFFFu);
  VxEmit(0xE8000000u, 0);
  VxEmit(0xE6000000u, 0);
  VxEmitPipeSync();
  VxEmit(0xF51001B0u, 0x07000000u);
  VxEmit(0xFD100000u, p.small ? (alt ? VX_FONT_SMALL_PAL_ALT : VX_FONT_SMALL_PAL)
                              : (alt ? VX_FONT_LARGE_PAL_ALT : VX_FONT_LARGE_PAL));
  VxEmit(0xF3000000u, 0x0713F000u);
  // Tile 1 keeps this strip for the whole string, as the glyph loads use only tiles 7 and 0.
  VxEmit(0xF56803B0u, 0x01098030u);
  VxEmit(0xF2002002u, 0x0101E09Eu);
  if (D_8028BDCC) {
    p.env = {D_8028BDD0[0], D_8028BDD0[1], D_8028BDD0[2]};
    p.prim = {D_8028BDDC[0], D_8028BDDC[1], D_8028BDDC[2]};
  } else if (D_8028BDC0[0]) {
    p.env = {255, 127, 0}, p.prim = {255, 255, 127};
  } else {
    p.env = {200, 0, 0}, p.prim = {230, 230, 0};
  }
  VxEmit(0xFB000000u, rgba(p.env));
  VxEmit(0xFA000000u, rgba(p.prim));
  walk(p, reinterpret_cast<const u8*>(text));
  VxEmitPipeSync();
  // Perspective correction, switched off for the rectangles, goes back on, and the next line
  // returns to one-cycle mode.
  VxEmit(0xBA001301u, 0x00080000u);
  VxEmit(0xBA001402u, 0);
}

HLV_END
