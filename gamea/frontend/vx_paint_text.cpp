// The paint shop's palette with its swatches and the RGB mixer, the
// keyboard that types a short text, the text's preview and stamp with the
// drop shadow, the four style pop-ups and the character table.
#include "gamea/frontend/vx_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamea/console/hlv_entry.h"
#include "gamea/engine/vx_cardraw.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_image.h"
#include "gamea/engine/vx_text.h"

// Edits the sixteen palette colours and builds, previews and stamps a short line of text. Swatches
// hold 8-bit components, the palette holds packed 16-bit entries, and each mixer change goes from
// swatch to entry and, for colours 0 and 1, on to the body palettes. Typed characters are kept
// beside the addresses of their key records, with a running width in D_8028DBAC that the preview
// and the stamp both use for centring. The pop-ups share D_8028DBC0 as their first-frame flag,
// D_8028DBB8 as the highlight and D_8028DBE0, which they clear to close.
HLV_BEGIN

namespace {

constexpr bool kUsa = HLV_BY_BUILD(true, false);

u8* palette() { return static_cast<u8*>(D_8028DB90[0]); }
// The mask keeps an index inside the sixteen swatches, so 17 gives swatch 1.
VxPaintSwatch& swatch(s32 i) { return D_80369B98[i & 15]; }
// Repeating the top bits in the low ones spreads 0..31 over the full 0..255: 31 gives 255 and 16
// gives 132, where a plain shift would stop at 248.
u8 expand5(u32 c5) { return u8((c5 << 3) | (c5 >> 2)); }

// Rewrites palette entry i from swatch i, keeping the entry's alpha bit.
void entry_from_swatch(s32 i) {
  u8* p = palette();
  if (!p) return;
  const VxPaintSwatch& s = swatch(i);
  u8* e = p + 2 * i;
  const u8 alpha = e[1] & 1;
  // The entry is big-endian with five bits each of red, green and blue above the alpha bit, so
  // green straddles the two bytes. Red 255, green 88 and blue 8 give 0xFA, then 0xC2 plus alpha.
  e[0] = u8((s.r & 0xF8) | (s.g >> 5));
  e[1] = u8(((s.g & 0x18) << 3) | alpha | ((s.b >> 2) & 0x3E));
}

// Colour 0 is colour 1 doubled (127 becoming 255), colour 1 is colour 0
// halved; the body textures take both.
u8 twice(u8 c) { return u8((c << 1) | (c >> 6)); }
// The caller must already have written the edited colour's own entry, because the copy to the body
// palettes below takes both entries from the palette. Colours from 2 up have no partner and return
// early.
void link_colours(s32 edited) {
  if (edited == 1) {
    VxPaintSwatch &a = swatch(0), &b = swatch(1);
    a.r = twice(b.r), a.g = twice(b.g), a.b = twice(b.b);
    entry_from_swatch(0);
  } else if (edited == 0) {
    VxPaintSwatch &a = swatch(0), &b = swatch(1);
    b.r = a.r >> 1, b.g = a.g >> 1, b.b = a.b >> 1;
    entry_from_swatch(1);
  } else {
    return;
  }
  const u8* p = palette();
  if (!p) return;
  // Four bytes are entries 0 and 1, two bytes are entry 0 alone, so the second body palette never
  // receives colour 1.
  if (u8* body = vx_decal_body_palette(D_8028AB08, 0)) std::memcpy(body, p, 4);
  if (u8* body = vx_decal_body_palette(D_8028AB08, 1)) std::memcpy(body, p, 2);
}

void prompts(s32 x_ok, s32 x_cancel, s32 y, const char* ok, const char* cancel) {
  VxTextSetFont(10);
  VxTextAlignLeft();
  VxTextPrint(ok, (x_ok + s32(D_8028D0B0.width) + 6) / 2, (y + 16) / 2);
  VxTextPrint(cancel, (x_cancel + s32(D_8028D0E0.width) + 6) / 2, (y + 16) / 2);
  VxImageDrawAt(&D_8028D0B0, x_ok, y);
  VxImageDrawAt(&D_8028D0E0, x_cancel, y);
}

}  // namespace

// ---- palette ----

void VxPaintPaletteLoad() {
  const u8* p = palette();
  if (!p) return;
  for (s32 i = 0; i < VX_SWATCHES; ++i) {
    // The shifts by 11, 6 and 1 step over the alpha bit, which swatches do not hold;
    // entry_from_swatch keeps it in the palette instead.
    const u16 e = hlv_be16(p + 2 * i);
    VxPaintSwatch& s = swatch(i);
    s.r = expand5(e >> 11 & 31);
    s.g = expand5(e >> 6 & 31);
    s.b = expand5(e >> 1 & 31);
  }
}

void VxPaintPaletteDraw() {
  for (const VxPaintRect* r : {&D_8028D480, &D_8028D490}) VxFillRect(r->x, r->y, r->w, r->h, 0, 0, 0);
  for (s32 i = 0; i < VX_SWATCHES; ++i) {
    const VxPaintSwatch& s = swatch(i);
    VxFillRect(s.x, s.y, s.w, s.h, s.r, s.g, s.b);
  }
  const VxPaintSwatch& c = swatch(D_8028DB58);
  VxFillFrame(c.x - 2, c.y - 2, c.w + 4, c.h + 4, 2, 32, 200, 255);
}

// The three saved components are what cancelling in VxPaintColourMix puts back.
void vx_paint_mixer_open() {
  const VxPaintSwatch& s = swatch(D_8028DB58);
  D_80369DA8[0] = s.r, D_80369DA8[1] = s.g, D_80369DA8[2] = s.b;
  D_8028DBD4 = 1;
}

void VxPaintColourMix() {
  const s32 c = D_8028DB58 & 15;
  VxPaintSwatch& s = swatch(c);
  u8* comp[3] = {&s.r, &s.g, &s.b};
  const s32 cur = D_8028DCE0 < 3 ? D_8028DCE0 : 0;
  // The panel, the colour and the three bars with their values.
  VxBevelPanel(200, 176, 240, 110, 3, 0, 0, 0x80, 0x8080);
  VxBevelPanel(212, 193, 60, 60, 2, 0, 0, s.r, s.g << 8 | s.b);
  VxTextSetFont(10);
  VxTextHighlightOff();
  VxTextSetColours(255, 255, 255, 255, 255, 255);
  static const char* const kLabels[3] = {"R", "G", "B"};
  for (s32 k = 0; k < 3; ++k) {
    const s32 y = 193 + 22 * k, g = k == cur ? 180 : 128;
    VxFillRect(285, y, 128, 16, g, g, g);
    // The bar is 128 wide, so 0..255 is halved to fit, while colour 1 only reaches 127 and is
    // drawn at full scale.
    const s32 len = c == 1 ? *comp[k] : *comp[k] / 2;
    if (k == cur) VxBevelPanel(285, y, len, 16, 1, 0, 0, k == 0 ? 255 : 0, (k == 1 ? 255 << 8 : 0) | (k == 2 ? 255 : 0));
    else VxFillRect(285, y, len, 16, k == 0 ? 255 : 0, k == 1 ? 255 : 0, k == 2 ? 255 : 0);
    VxTextAlignLeft();
    VxTextPrint(kLabels[k], 138, (y + 14) / 2);
    char v[8];
    snprintf(v, sizeof v, "%d", *comp[k]);
    VxTextAlignRight();
    VxTextPrint(v, 434 / 2, (y + 14) / 2);
  }
  prompts(280, 360, 262, "%wwOK", "%wwCANCEL");
  // Input: the stick's vertical axis as repeated up and down presses.
  VxPadState* pad = vx_paint_pad();
  VxPadStickRepeatPos(&pad->pressed, &pad->repeat[0], pad->y, 0x08);
  VxPadStickRepeatNeg(&pad->pressed, &pad->repeat[1], pad->y, 0x02);
  s32 delta = 0;
  // The stick wins over the buttons and sets the speed by how far it is pushed: 0.35 gives 3 a
  // frame after truncation. The buttons give coarse steps of 4 or fine steps of 1.
  if (std::fabs(pad->x) >= 0.1f) delta = s32(pad->x * 10);
  else if (pad->pressed & 0x01) delta = 4;
  else if (pad->pressed & 0x04) delta = -4;
  else if (pad->pressed & 0x200) delta = 1;
  else if (pad->pressed & 0x800) delta = -1;
  if (hlv_app) lu_paint_bar(&delta);
  if (vx_paint_take(0x402)) D_8028DCE0 = u8((D_8028DCE0 + 1) % 3);
  else if (vx_paint_take(0x108)) D_8028DCE0 = u8((D_8028DCE0 + 2) % 3);
  // Read again because the lines above may just have moved to another bar, and the change must go
  // to the new one.
  const s32 k = D_8028DCE0 < 3 ? D_8028DCE0 : 0;
  // Colour 0 is colour 1 doubled, so anything above 127 here could not be doubled within a byte.
  const s32 top = c == 1 ? 127 : 255;
  *comp[k] = u8(std::clamp(*comp[k] + delta, 0, top));
  if (delta) {
    // The entry is written first because link_colours copies entries on to the body palettes.
    entry_from_swatch(c);
    link_colours(c);
  }
  if (vx_paint_take(0x10)) {
    D_8028DBD4 = 0;
    D_8028DCE0 = 0;
    // Stops at 255 so that the count cannot wrap to zero, which the exit prompt takes to mean
    // nothing has changed.
    if (D_8028DBB4 < 255) D_8028DBB4 = u8(D_8028DBB4 + 1);
  } else if (vx_paint_take(0x20)) {
    // The drag has already altered the swatch, its entry and perhaps the linked colour, so all of
    // them are written again from the saved components.
    s.r = D_80369DA8[0], s.g = D_80369DA8[1], s.b = D_80369DA8[2];
    entry_from_swatch(c);
    link_colours(c);
    D_8028DBD4 = 0;
    D_8028DCE0 = 0;
  }
}

// ---- keyboard and text ----

namespace {

s32 s_key = -1;  // the key under the cursor last frame

// Compares as unsigned bytes, so codes above 127 match whether or not char is signed; null when no
// key has the character.
const VxPaintKey* key_of(char ch) {
  for (s32 k = 0; k < VX_KEYS; ++k)
    if (u8(D_8028D540[k].chr) == u8(ch)) return &D_8028D540[k];
  return nullptr;
}
s32 key_index(const VxPaintKey* k) { return s32(k - D_8028D540); }
// The list holds 32-bit addresses starting at slot 1, so the record is found by comparing each
// key's address. Null means no key matches.
const VxPaintKey* typed(s32 i) {  // the record of character i
  const u32 at = D_80369E68[i + 1];
  for (s32 k = 0; k < VX_KEYS; ++k)
    if (hlv_addr32(&D_8028D540[k]) == at) return &D_8028D540[k];
  return nullptr;
}
// Two neighbours move together by the smaller of their facing insets: 2 and 3 give 2.
s32 kern(const VxPaintKey* prev, const VxPaintKey* next) { return std::min(prev->inset_r, next->inset_l); }

// The keys lie inside an 8-pixel border, and the image's width may carry a minus sign, which is
// dropped here.
VxPaintRect key_area() {
  const VxImage& kb = D_8028D260;
  return {kb.x + 8, kb.y + 8, std::abs(kb.dw) - 16, kb.dh - 16};
}

bool in_key(s32 k) {
  const s32 xy[2] = {D_8028D540[k].x, D_8028D540[k].y};
  return VxPaintCursorInBrush(xy);
}

void type_key(s32 k) {
  const VxPaintKey& key = D_8028D540[k];
  const s32 len = D_8028DBA8;
  if (k == VX_KEY_DELETE) {
    if (len == 0) {
      D_8028DBAC = 0;
      return;
    }
    const VxPaintKey* last = typed(len - 1);
    const VxPaintKey* before = len > 1 ? typed(len - 2) : nullptr;
    s32 added = last ? last->width : 0;
    // Takes off exactly what typing the character added. With widths 10 and 8 and a kern of 1 the
    // text measures 10 + 8 + 2 - 1 = 19, and deleting the second removes 9 to leave 10.
    if (last && before) added = last->width + 2 - kern(before, last);
    D_8028DBAC = u8(std::max(0, s32(D_8028DBAC) - added));
    D_8028DBA8 = u8(len - 1);
    D_80369EA8[len - 1] = 0;
    D_80369E68[len] = 0;
    return;
  }
  if (k == VX_KEY_DONE) {
    // With text typed, the first-frame flag is raised; with none it is cleared along with
    // D_8028DBC4.
    if (len > 0) {
      D_8028DBE4 = 1;
      D_8028DBC0 = 1;
    } else {
      D_8028DBC4 = 0;
      D_8028DBC0 = 0;
    }
    D_8028DBD8 = 1;
    D_8028DBC8 = 1;
    return;
  }
  // A 16th character has no room in the typed-key list.
  if (len >= VX_PAINT_TEXT_MAX) return;
  // The test ignores kerning, so it errs on the narrow side: in a decal 64 wide, text of 50 and a
  // key of 12 make 64 and the key is refused even if kerning would have made room.
  if (s32(D_8028DBAC) + key.width + 2 >= D_8028DB88) return;
  const VxPaintKey* prev = len > 0 ? typed(len - 1) : nullptr;
  // The first character adds only its own width; later ones also add a gap of 2 less the kern.
  const s32 w = prev ? D_8028DBAC + key.width + 2 - kern(prev, &key) : key.width;
  D_8028DBAC = u8(std::clamp(w, 0, 255));
  D_80369EA8[len] = char(key.chr);
  D_80369EA8[len + 1] = 0;
  D_80369E68[len + 1] = hlv_addr32(&key);
  D_8028DBA8 = u8(len + 1);
}

// The font image's texel (column, row), 0 outside it.
s32 font_texel(s32 col, s32 row) {
  const VxImage& f = D_8028D2C0;
  if (f.bits != 4 || col < 0 || row < 0 || u32(col) >= f.width || u32(row) >= f.height) return 0;
  // Two texels share a byte with the left one in the high half, so column 5 is the low half of
  // byte 2 in its row.
  const u8* t = static_cast<const u8*>(hlv_rdram_span(f.pixels + u32(row) * (f.width / 2) + u32(col) / 2, 1));
  if (!t) return 0;
  return col & 1 ? *t & 15 : *t >> 4;
}

void current_colour_style() {
  const VxPaintSwatch& s = swatch(D_8028DB58);
  VxTextSetColours(s.r, s.g, s.b, s.r, s.g, s.b);
}

}  // namespace

void vx_paint_text_clear() {
  D_8028DBA8 = 0;
  D_8028DBAC = 0;
  // Sixteen bytes cover the characters with their terminator, and 64 bytes are sixteen 4-byte key
  // addresses.
  std::memset(D_80369EA8, 0, 16);
  std::memset(D_80369E68, 0, 64);
}

void vx_paint_keys_place() {
  const VxPaintRect a = key_area();
  const s32 kw = D_8028D290.dw, kh = D_8028D290.dh;
  // Ten keys to a row with gaps of 4, so key 23 sits in column 3 of row 2.
  for (s32 k = 0; k < VX_KEYS; ++k) {
    D_8028D540[k].x = a.x + (k % 10) * (kw + 4);
    D_8028D540[k].y = a.y + (k / 10) * (kh + 4);
  }
}

void VxPaintKeyboard() {
  const VxPaintRect a = key_area();
  VxFillRect(a.x, a.y, a.w, a.h, 224, 224, 224);
  if (s_key >= 0 && s_key < VX_KEYS) {
    // Typing sets the counter to 3 and it drops before the test, so the flash lasts two frames.
    // VxPaintCarView counts its turn steps in the same variable.
    if (D_8028DBB0 > 0) D_8028DBB0 = u16(D_8028DBB0 - 1);
    const bool flash = D_8028DBB0 >= 1;
    VxImageDrawRect(&D_8028D290, D_8028D540[s_key].x, D_8028D540[s_key].y, D_8028D290.dw, D_8028D290.dh,
                    flash ? 255 : 32, flash ? 235 : 200, flash ? 0 : 255);
  }
  // Drawn after the highlight, so the keyboard image lies on top of it.
  VxImageDrawAt(&D_8028D260, D_8028D260.x, D_8028D260.y);
  const VxImage& kb = D_8028D260;
  const s32 tx = kb.x, ty = kb.y + kb.dh + 32;
  VxImageDrawRect(&D_8028D260, tx, ty, 200, 48, 224, 224, 224);
  VxFillFrame(tx, ty, 200, 48, 2, 255, 255, 255);
  // The key under the cursor; a click on it types.
  s_key = -1;
  if (VxPaintCursorInRect(&a))
    for (s32 k = 0; k < VX_KEYS; ++k)
      if (in_key(k)) s_key = k;
  // The button is asked for only when the cursor is on a key, so a press elsewhere is left for
  // other code.
  if (s_key >= 0 && in_key(s_key) && vx_paint_take(0x8010)) {
    D_8028DBB0 = 3;
    type_key(s_key);
  }
  if (D_8028DBA8) {
    VxTextSetFont(20);
    VxTextAlignCentre();
    VxTextHighlightOff();
    current_colour_style();
    VxTextPrint(D_80369EA8, (tx + 100) / 2, (ty + 34) / 2);
  }
}

void VxPaintTextStamp(s32 x, s32 y) {
  const s32 len = std::min<s32>(D_8028DBA8, VX_PAINT_TEXT_MAX);
  const s32 fh = s32(std::min<u32>(D_8028D2C0.height, 64));
  // Four screen pixels make one texel, and half the text's width centres it on the cursor: an
  // offset of 130 with a width of 20 starts at 32 - 10 + 1 = 23.
  s32 x0 = ((x - D_8028DB94.x) >> 2) - (D_8028DBAC >> 1) + 1;
  const s32 y0 = vx_paint_ty(y);
  for (s32 i = 0; i < len; ++i) {
    const VxPaintKey* key = key_of(D_80369EA8[i]);
    if (!key) continue;
    // Each key's glyph sits in its own 16-column cell of the font image, in key order, starting
    // left columns in.
    const s32 first = key->left + 16 * key_index(key);
    // Pass 0 plots the shadow and is skipped when shadows are off. It runs before pass 1 so that
    // the glyph covers its own shadow.
    for (s32 pass = D_8028CF2C ? 0 : 1; pass < 2; ++pass)
      for (s32 r = 0; r < fh; ++r)
        for (s32 col = first; col <= first + key->width; ++col) {
          // Only texels at full strength are plotted, so fainter edge texels leave the decal
          // untouched.
          if (font_texel(col, r) != 15) continue;
          const s32 tx = x0 + (col - first), ty = y0 + r;
          if (pass == 0) {
            if (tx + 1 >= 0 && tx + 1 < D_8028DB88 && ty - 1 >= 0 && ty - 1 < D_8028DB8C)
              VxPaintPlot(tx + 1, ty - 1, D_8028DB5C);
          } else {
            VxPaintPlot(tx, ty, D_8028DB58);
          }
        }
    // The same advance as in type_key, so the stamped text fills the width it was centred by.
    if (i + 1 < len)
      if (const VxPaintKey* next = key_of(D_80369EA8[i + 1])) x0 += key->width + 2 - kern(key, next);
  }
}

void VxPaintTextDraw(s32 x, s32 y) {
  const s32 len = std::min<s32>(D_8028DBA8, VX_PAINT_TEXT_MAX);
  const s32 fh = s32(D_8028D2C0.height);
  const VxPaintRect& c = D_8028DB94;
  const s32 top = y - 4 * fh;
  // The preview works in screen pixels, four to a texel, so the half width is scaled up after the
  // division.
  s32 e = x - (D_8028DBAC / 2) * 4;
  const VxPaintSwatch& cur = swatch(D_8028DB58);
  const VxPaintSwatch& sh = swatch(D_8028DB5C);
  for (s32 i = 0; i < len; ++i) {
    const VxPaintKey* key = key_of(D_80369EA8[i]);
    if (!key) continue;
    const s32 k = key_index(key);
    const s32 vx0 = e, vx1 = vx0 + 4 * key->width;
    // A glyph that lies wholly outside the canvas rectangle is not drawn, though the position
    // still moves on.
    const bool cols = vx0 < c.x + c.w && vx1 > c.x, rows = top < c.y + c.h && top + 4 * fh > c.y;
    if (cols && rows) {
      // The whole 16-texel cell is drawn, 64 pixels wide, so it starts further left by the glyph's
      // own offset to put its visible part at e.
      const s32 cell = e - 4 * key->left;
      if (D_8028CF2C)
        VxImageDrawPart(&D_8028D2C0, 16 * k, 0, 16, fh, cell + 4, top + 4, 64, VxStripArg(4 * fh, sh.r, sh.g, sh.b));
      VxImageDrawPart(&D_8028D2C0, 16 * k, 0, 16, fh, cell, top, 64, VxStripArg(4 * fh, cur.r, cur.g, cur.b));
    }
    const VxPaintKey* next = i + 1 < len ? key_of(D_80369EA8[i + 1]) : nullptr;
    // The 8 is the two-texel gap in pixels: width 10 and kern 1 give 36 + 8 = 44, which is four
    // times the stamp's advance of 11.
    e += (key->width - (next ? kern(key, next) : 0)) * 4 + 8;
  }
}

// ---- style pop-ups ----

namespace {

void popup_frame(s32 px, s32 py, s32 pw, s32 ph, const char* title) {
  VxBevelPanel(px, py, pw, ph, 3, 0, 0, 0x80, 0x8080);
  VxTextSetFont(14);
  VxTextAlignCentre();
  VxTextHighlightOff();
  VxTextPrint(title, (px + pw / 2) / 2, (py + 20) / 2);
}

void popup_choice(VxImage* im, s32 x, s32 y, s32 index) {
  const bool lit = D_8028DBB8 == index;
  // An image without a size gets a 48 by 32 box, and a negative width counts by its magnitude.
  const s32 w = std::abs(im->dw) ? std::abs(im->dw) : 48, h = im->dh ? im->dh : 32;
  VxFillFrame(x - 3, y - 3, w + 6, h + 6, 2, lit ? 32 : 0, lit ? 200 : 0, lit ? 255 : 0);
  VxImageDrawAt(im, x, y);
  if (hlv_app) lu_paint_choose(x, y, w, h, &D_8028DBB8, index);
}

// The USA build's caption under the choices: the highlighted choice's name.
void caption(s32 px, s32 py, s32 pw, s32 ph, s32 text_x, s32 text_y, const char* name) {
  if (!kUsa || !name) return;
  VxBevelPanel(px, py + ph + 6, pw, 30, 2, 0, 0, 128, 128 << 8 | 128);
  VxTextSetFont(11);
  VxTextAlignCentre();
  VxTextSetColours(255, 255, 255, 255, 255, 255);
  VxTextPrint(name, text_x + 1, text_y);
}

const char* name_at(const u32* table, s32 i) { return VxTextAt(table[i]); }

// The first frame's highlight is the stored value; left and right step it
// over n choices (wrapping); A stores, B closes. 1 on the frame A came.
s32 choose(u8 stored, s32 n, u32 step_mask) {
  if (D_8028DBC0) {
    D_8028DBC0 = 0;
    D_8028DBB8 = stored;
  }
  VxPadStickToButtons(hlv_addr32(vx_paint_pad()));
  if (vx_paint_take(step_mask & 0x01)) D_8028DBB8 = u8((D_8028DBB8 + 1) % n);
  else if (vx_paint_take(step_mask & 0x04)) D_8028DBB8 = u8((D_8028DBB8 + n - 1) % n);
  if (D_8028DBB8 >= n) D_8028DBB8 = 0;
  if (vx_paint_take(0x10)) return 1;
  // Closing leaves the stored value alone, because callers copy the highlight only when 1 is
  // returned.
  if (vx_paint_take(0x20)) D_8028DBE0 = 0;
  return 0;
}

}  // namespace

void VxPaintBrushSelect() {
  popup_frame(224, 255, 192, 90, "%rySELECT STYLE");
  popup_choice(&D_8028CD80, 248, 283, 0);
  popup_choice(&D_8028CDB0, 336, 283, 1);
  prompts(240, 320, 330, "%wwSELECT", "%wwCANCEL");
  const s32 got = choose(D_8028CE9C, 2, 0x05);
  // The mask keeps the table index in range whatever the highlight holds.
  caption(224, 255, 192, 90, 159, 138 + 52, name_at(D_8028DCE4, D_8028DBB8 & 1));
  if (got) {
    D_8028CE9C = D_8028DBB8;
    D_8028DBE0 = 0;
  }
}

void VxPaintStyleSelect() {
  popup_frame(177, 259, 286, 90, "%rySELECT STYLE");
  for (s32 k = 0; k < 4; ++k) popup_choice(&D_8028D2F0[k], 189 + 76 * k, 287, k);
  prompts(230, 350, 334, "%wwSELECT", "%wwCANCEL");
  const s32 got = choose(D_8028CF5C, 4, 0x05);
  caption(177, 259, 286, 90, 159, 140 + 52, name_at(D_8028DCF4, D_8028DBB8 & 3));
  if (got) {
    D_8028CF5C = D_8028DBB8;
    D_8028DBE0 = 0;
  }
}

void VxPaintOvalStyleSelect() {
  VxImage* im = D_8028D3B0;
  // This has to come before choose, which clears the first-frame flag. The later positions are
  // worked out from the widths of the images before them.
  if (D_8028DBC0) {
    const s32 xs[4] = {200, 272, 272 + std::abs(im[0].dw), 272 + std::abs(im[1].dw) + 52};
    for (s32 k = 0; k < 4; ++k) im[k].x = xs[k], im[k].y = 203 * 2 - 120;
  }
  popup_frame(206, 257, 228, 90, "%rySELECT STYLE");
  for (s32 k = 0; k < 4; ++k) popup_choice(&im[k], im[k].x, im[k].y, k);
  prompts(240, 330, 332, "%wwSELECT", "%wwCANCEL");
  const s32 got = choose(D_8028CF8C, 4, 0x05);
  caption(206, 257, 228, 90, 159, 139 + 52, name_at(D_8028DD04, D_8028DBB8 & 3));
  if (got) {
    D_8028CF8C = D_8028DBB8;
    D_8028DBE0 = 0;
  }
}

namespace {

// A sample glyph (key 26's cell) in a 64 x 64 choice box.
void sample(s32 x, s32 y, const VxPaintSwatch& s) {
  const s32 fh = s32(D_8028D2C0.height);
  VxImageDrawPart(&D_8028D2C0, 16 * 26, 0, 16, fh, x, y, 64, VxStripArg(4 * fh, s.r, s.g, s.b));
}

void shadow_picker() {
  VxTextSetFont(12);
  VxTextAlignCentre();
  VxTextPrint("SELECT SHADOW COLOR", 160, 143);
  for (s32 i = 0; i < VX_SWATCHES; ++i) {
    const VxPaintSwatch& s = swatch(i);
    const s32 x = 206 + 30 * (i % 8), y = 300 + 26 * (i / 8);
    VxBevelPanel(x, y, 20, 16, 1, 0, 0, s.r, s.g << 8 | s.b);
    if (i == D_8028DB5C) VxFillFrame(x - 3, y - 3, 26, 22, 2, 32, 200, 255);
  }
  VxPadStickToButtons(hlv_addr32(vx_paint_pad()));
  // Left and right wrap within a row of eight, so from 8 a step left gives 15; up and down both
  // swap rows, so 3 becomes 11.
  const s32 c = D_8028DB5C & 15, row = c / 8 * 8;
  if (vx_paint_take(0x01)) D_8028DB5C = u8(row + (c - row + 1) % 8);
  else if (vx_paint_take(0x04)) D_8028DB5C = u8(row + (c - row + 7) % 8);
  else if (vx_paint_take(0x0A)) D_8028DB5C = u8((c + 8) % 16);
  // The shadow is switched on only here, once its colour is accepted; cancelling restores the
  // colour saved when the pop-up opened and returns to the two choices.
  if (vx_paint_take(0x10)) {
    D_8028CF2C = 1;
    D_8028DBE4 = 0;
    D_8028DBE0 = 0;
  } else if (vx_paint_take(0x20)) {
    D_8028DB5C = D_8028DB54;
    D_8028DBE4 = 0;
  }
}

}  // namespace

void VxPaintTextStyleMenu() {
  // The old shadow colour is saved for cancelling. Clearing D_8028DBE4 also keeps a value left by
  // the keyboard from opening the picker, so the first frame always reaches the second test of
  // D_8028DBC0, which clears the flag.
  if (D_8028DBC0) {
    D_8028DB54 = D_8028DB5C;
    D_8028DBE4 = 0;
  }
  popup_frame(198, 265, 244, 100, "%rySELECT OPTION");
  const VxPaintSwatch& cur = swatch(D_8028DB58);
  const VxPaintSwatch& sh = swatch(D_8028DB5C);
  const s32 xs[2] = {222, 354}, y = 290;
  for (s32 k = 0; k < 2; ++k) {
    const bool lit = D_8028DBB8 == k;
    VxFillFrame(xs[k] - 3, y - 3, 70, 70, 2, lit ? 32 : 0, lit ? 200 : 0, lit ? 255 : 0);
    // Drawn before the text sample and 4 pixels off both ways, the same offset as in
    // VxPaintTextDraw.
    if (k == 1) sample(xs[k] + 4, y + 4, sh);
    sample(xs[k], y, cur);
    if (hlv_app) lu_paint_choose(xs[k], y, 64, 64, &D_8028DBB8, k);
  }
  if (D_8028DBE4) {
    shadow_picker();
    return;
  }
  prompts(250, 340, 370, "%wwSELECT", "%wwCANCEL");
  if (D_8028DBC0) {
    D_8028DBC0 = 0;
    D_8028DBB8 = D_8028CF2C ? 1 : 0;
  }
  VxPadStickToButtons(hlv_addr32(vx_paint_pad()));
  if (vx_paint_take(0x05)) D_8028DBB8 ^= 1;
  if (D_8028DBB8 > 1) D_8028DBB8 = 0;
  static const char* const kNames[2] = {"NORMAL TEXT", "DROP-SHADOW TEXT"};
  caption(198, 265, 244, 100, 158, 143 + 58, kNames[D_8028DBB8]);
  if (vx_paint_take(0x10)) {
    if (D_8028DBB8 == 0) {
      D_8028CF2C = 0;
      D_8028DBE0 = 0;
    } else {
      // Nothing is stored yet; the picker takes over from the next frame.
      D_8028DBE4 = 1;
    }
  } else if (vx_paint_take(0x20)) {
    D_8028DBE0 = 0;
  }
}

// ---- the character table ----

s32 VxPaintCharset(s32 position) {
  static const u8 kPunct[17] = {33, 34, 35, 39, 42, 43, 44, 45, 46, 47, 58, 61, 63, 64, 38, 46, 47};
  static const u8 kKana[80] = {142, 158, 174, 190, 206, 143, 159, 175, 191, 199, 207, 128, 144, 160, 176, 192,
                               129, 145, 161, 177, 193, 130, 146, 162, 178, 194, 131, 147, 163, 179, 195, 132,
                               148, 164, 180, 196, 133, 149, 165, 181, 197, 134, 150, 166, 182, 198, 135, 151,
                               167, 136, 152, 168, 184, 200, 183, 137, 153, 169, 185, 201, 138, 154, 170, 186,
                               202, 139, 155, 171, 187, 203, 140, 156, 172, 188, 204, 141, 157, 173, 189, 205};
  // Position 65 is entry 13 of kPunct, so the shorter table ends at code 64 and leaves out the
  // last three entries; 148 is the last of the 80 kana.
  const s32 last = kUsa ? 65 : 148;
  if (position < 0 || position > last) return 32;
  if (position == 0) return 0;
  if (position <= 15) return 32;
  // Positions 16 to 25 are the digits and 26 to 51 the capitals, so 20 gives 52, the character 4,
  // and 30 gives 69, the letter E.
  if (position <= 25) return 48 + position - 16;
  if (position <= 51) return 65 + position - 26;
  if (position <= 68) return kPunct[position - 52];
  return kKana[position - 69];
}

HLV_END
