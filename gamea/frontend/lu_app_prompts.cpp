// Button prompts as the player really has to press them: labels of the bound
// keys or pad buttons (or "TAP" for touch), prompt texts with their {NAME}s
// replaced, key caps computed at run time in place of the pad's button
// images, and the menus' foot prompts.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/lu_option.h"
#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_input.h"
#include "gamea/engine/vx_image.h"
#include "gamea/engine/vx_romimage.h"
#include "gamea/engine/vx_text.h"
#include "gamea/frontend/lu_app.h"
#include "gamea/frontend/vx_front.h"

// Labels come first: a row becomes a label from the current prompt mode and the player's bindings,
// and that label either replaces a {NAME} inside a text or is printed on a computed cap. Caps are
// made once per kind and size, kept in console memory with an image record, and found again
// through a small cache that is emptied as a whole when it is full. Texts and bound labels are
// returned in rings of four static buffers, so a caller has to use or copy one before four more
// are asked for.
HLV_BEGIN

namespace {

enum : s32 { LABEL = 24, TEXT = 96, TEXT_MAX = 95, CACHE = 16 };

// A null answer sends lu_prompt_of on to the player's bindings.
const char* fixed_label(s32 row, bool pad) {
  switch (row) {
    case LU_ROW_A: return pad ? "A" : "ENTER";
    case LU_ROW_B: return pad ? "B" : "BKSP";
    case LU_ROW_UP: return "UP";
    case LU_ROW_DOWN: return "DOWN";
    case LU_ROW_START: return pad ? "MENU" : "ESC";
    default: return nullptr;
  }
}

// The whole label has to match. No short form appears in the left column, so the loop in
// binding_label, which goes on after a match, cannot replace a label twice.
const char* const kAbbrev[][2] = {
    {"ESCAPE", "ESC"},        {"UP ARROW", "UP"},       {"DOWN ARROW", "DOWN"},  {"LEFT ARROW", "LEFT"},
    {"RIGHT ARROW", "RIGHT"}, {"BACKSPACE", "BKSP"},    {"LEFT CTRL", "LCTRL"},  {"RIGHT CTRL", "RCTRL"},
    {"LEFT SHIFT", "LSHIFT"}, {"RIGHT SHIFT", "RSHIFT"}, {"LEFT ALT", "LALT"},   {"RIGHT ALT", "RALT"},
    {"PAD ENTER", "ENTER"},   {"RETURN", "ENTER"},      {"PAGE UP", "PGUP"},     {"PAGE DOWN", "PGDN"},
    {"DELETE", "DEL"},        {"INSERT", "INS"},
};

char* next_label() {
  static char bufs[4][LABEL];
  static u32 at;
  return bufs[at++ & 3];
}

char* next_text() {
  static char bufs[4][TEXT];
  static u32 at;
  return bufs[at++ & 3];
}

// The label of a binding of a kind (pad or key): a pad label without its
// leading "PAD ", then the abbreviations.
void binding_label(bool pad, s32 value, char* out) {
  char raw[LABEL];
  lu_bind_label(pad ? 1 : 0, value, raw, sizeof raw);
  const char* s = raw;
  // Only a pad label loses its prefix, so the key label "PAD ENTER" still finds its entry in the
  // table.
  if (pad && !strncmp(s, "PAD ", 4)) s += 4;
  for (const auto& a : kAbbrev)
    if (!strcmp(s, a[0])) s = a[1];
  snprintf(out, LABEL, "%s", s);
}

struct token {
  const char* text;
  s32 row;
};
const token kTokens[] = {{"{A}", LU_ROW_A}, {"{B}", LU_ROW_B}, {"{UP}", LU_ROW_UP}, {"{DOWN}", LU_ROW_DOWN},
                         {"{START}", LU_ROW_START}};

struct phrase {
  const char* from;
  const char* to;
  u32 limit;  // most characters written before it
};
// Each limit is 94 less the length of the new words, such as 94 - 16 = 78 for "Swipe up or down".
// A phrase therefore ends at 94 at the latest, and the loop can add one more character before the
// closing zero.
const phrase kPhrases[] = {{"PRESS {A}", "TAP", 91},          {"Press {A}", "Tap", 91},
                           {"pressing {A}", "tapping", 87},    {"{A} WHEN", "TAP WHEN", 86},
                           {"Push {UP} or {DOWN}", "Swipe up or down", 78}};

// Touch style's phrases rewritten into out (at most 95 characters).
void touch_phrases(const char* text, char* out) {
  u32 w = 0;
  for (const char* p = text; *p && w <= 94;) {
    bool done = false;
    for (const phrase& ph : kPhrases) {
      const size_t n = strlen(ph.from);
      // A phrase past its limit is copied letter by letter instead, and its {A} is left for
      // lu_ptext_p to replace.
      if (w <= ph.limit && !strncmp(p, ph.from, n)) {
        const size_t k = strlen(ph.to);
        memcpy(out + w, ph.to, k);
        w += u32(k);
        p += n;
        done = true;
        break;
      }
    }
    if (!done) out[w++] = *p++;
  }
  out[w] = 0;
}

// The key-cap cache.
struct cap {
  s32 kind, W, H;
  u32 rec;  // console address of its image record
};
cap s_caps[CACHE];
s32 s_ncaps;
// The next free texel address. It only grows until the cache is emptied, since caps are not freed
// one by one.
u32 s_next = LU_CAPS;

const u8 kFace[3][3] = {{30, 0, 158}, {0, 122, 25}, {88, 88, 96}};

s32 kind_of(s32 row) { return row == LU_ROW_A ? 0 : row == LU_ROW_B ? 1 : 2; }

}  // namespace

const char* lu_prompt_of(s32 player, s32 row) {
  // The desktop programs name the console's own buttons.
  if (!hlv_app) return row == LU_ROW_START ? "START" : fixed_label(row, true) ? fixed_label(row, true) : "-";
  const s32 style = hlv_input_prompt_mode();
  if (style == 2) return "TAP";
  const bool pad = style == 1;
  // With keys only player 0 gets the fixed names; on a pad they hold for each player.
  if (pad || player == 0)
    if (const char* f = fixed_label(row, pad)) return f;
  const u32 action = row == LU_ROW_UP ? 5 : row == LU_ROW_DOWN ? 6 : u32(row);
  char* out = next_label();
  // A pad binding counts from 0 up, a key binding only above 0. Without one, the label of the
  // other kind of device is shown, formatted by that kind's rules.
  const s32 mine = lu_bind(u32(player), action, pad ? 1 : 0);
  if (pad ? mine >= 0 : mine > 0) {
    binding_label(pad, mine, out);
  } else {
    binding_label(!pad, lu_bind(u32(player), action, pad ? 0 : 1), out);
  }
  return out;
}

const char* lu_prompt(s32 row) { return lu_prompt_of(0, row); }

const char* lu_ptext_p(s32 player, const char* text) {
  char* out = next_text();
  out[0] = 0;
  if (!text) return out;
  char phrased[TEXT + 32];
  // The phrases have to go first, because they contain {A}: with the names replaced before them,
  // "PRESS {A}" would read "PRESS TAP".
  if (hlv_app && hlv_input_prompt_mode() == 2) {
    touch_phrases(text, phrased);
    text = phrased;
  }
  u32 w = 0;
  for (const char* p = text; *p && w < TEXT_MAX;) {
    const token* t = nullptr;
    for (const token& k : kTokens)
      if (!strncmp(p, k.text, strlen(k.text))) t = &k;
    if (!t) {
      out[w++] = *p++;
      continue;
    }
    for (const char* l = lu_prompt_of(player, t->row); *l && w < TEXT_MAX;) out[w++] = *l++;
    // The whole name is skipped even when its label was cut short at 95 characters.
    p += strlen(t->text);
  }
  out[w] = 0;
  return out;
}

const char* lu_ptext(const char* text) { return lu_ptext_p(0, text); }

// Computes a pill of H rows by W columns, whose ends are half circles of radius H / 2; this needs
// W to be at least H, which lu_cap_panel sees to. Each pixel is judged by its distance d from the
// pill's middle line, and c is that distance measured from the edge, negative inside. With H 24
// and W 48, the pixel in row 0, column 24 has d 11.5 and c 0 and is outline; the one in column 0
// has c of about 4.8 and is transparent.
void lu_cap_texels(s32 kind, s32 W, s32 H, u8* out) {
  const u8* face = kFace[kind < 0 || kind > 2 ? 2 : kind];
  const f32 m = f32(H / 2), o = f32(H) / 24, rim = o + 0.085f * f32(H);
  for (s32 i = 0; i < H; i++) {
    for (s32 j = 0; j < W; j++) {
      const f32 v = f32(i) + 0.5f - m;
      f32 a = f32(j) + 0.5f;
      // Between the two end centres only the height counts; beyond them a becomes the distance to
      // the nearer centre.
      if (a >= m && a <= f32(W) - m) a = 0;
      else if (a < m) a -= m;
      else a -= f32(W) - m;
      const f32 d = std::sqrt(v * v + a * a);
      const f32 c = d - (m - 0.5f);
      u32 r, g, b, alpha = 1;
      if (c > -o) {
        r = 3, g = 2, b = 3;
        alpha = c <= 0;
      } else {
        // s is positive where the pixel lies towards low rows and columns from the middle line,
        // which brightens it, and negative on the other side. The rim takes it at a fixed
        // strength, while on the face it also shrinks with d, so the shading fades towards the
        // middle.
        f32 s = d > 0 ? (-a - v) * 0.70710677f / d : 0;
        if (c > -rim) s *= s > 0 ? 0.6f : 0.28f;
        else s = (d / (m - 0.5f - rim)) * s * (s > 0 ? 0.3f : 0.22f);
        const auto ch = [s](u8 k) {
          const f32 x = (1 + s) * f32(k);
          return u32(x < 0 ? 0 : x > 255 ? 255 : x);
        };
        r = ch(face[0]), g = ch(face[1]), b = ch(face[2]);
      }
      // Five bits per colour and one of alpha, so 255 becomes 31. The rows are stored last first,
      // in the console's byte order.
      const u16 t = u16((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | alpha);
      hlv_put_be16(out + 2 * (u32(H - 1 - i) * u32(W) + u32(j)), t);
    }
  }
}

s32 lu_cap_count() { return s_ncaps; }
u32 lu_cap_next() { return s_next; }

// Draws a cap and returns 1, or returns 0 with nothing drawn. The texels are twice the given size,
// rounded down to a multiple of 4, and the width is raised to the height if smaller: 24 x 24 gives
// 48 x 48 texels, 4608 bytes, drawn as 12 x 12 because positions and sizes arrive in half units of
// the draw call.
s32 lu_cap_panel(s32 row, s32 x, s32 y, s32 w, s32 h) {
  // The sizes come from the game's own records: measured wide, so that no
  // size overflows before it is refused.
  const s64 H64 = (2 * s64(h)) & ~s64(3), W2 = (2 * s64(w)) & ~s64(3), W64 = W2 > H64 ? W2 : H64;
  if (H64 < 4 || W64 < 4) return 0;
  // Past the whole area: the image is drawn instead.
  if (W64 > LU_CAP_MAX || H64 > LU_CAP_MAX || 2 * W64 * H64 > LU_CAP_MAX) return 0;
  const s32 H = s32(H64), W = s32(W64);
  const u32 bytes = 2 * u32(W) * u32(H);
  const s32 kind = kind_of(row);
  cap* hit = nullptr;
  for (s32 k = 0; k < s_ncaps && !hit; k++)
    if (s_caps[k].kind == kind && s_caps[k].W == W && s_caps[k].H == H) hit = &s_caps[k];
  if (!hit) {
    // Records and texels are both reused from their start, so the entries have to be forgotten
    // together.
    if (s_ncaps == CACHE || s_next + bytes > LU_CAPS_END) {
      s_ncaps = 0;
      s_next = LU_CAPS;
    }
    u8* texels = static_cast<u8*>(hlv_rdram_span(s_next, bytes));
    auto* rec = static_cast<VxRomImage*>(hlv_rdram_span(LU_CAP_RECS + sizeof(VxRomImage) * u32(s_ncaps),
                                                        sizeof(VxRomImage)));
    // Nothing has been counted yet at this point, so a refusal leaves no half-made entry in the
    // cache.
    if (!texels || !rec) return 0;
    lu_cap_texels(kind, W, H, texels);
    *rec = VxRomImage{};
    rec->file.addr = s_next;
    rec->width = u16(W);
    rec->height = u16(H);
    rec->format = 0;
    rec->size = 2;
    hit = &s_caps[s_ncaps++];
    *hit = cap{kind, W, H, hlv_addr32(rec)};
    s_next += bytes;
  }
  VxRomImageDraw(hlv_ptr32_as<VxRomImage>(hit->rec), x / 2, y / 2, W / 4, H / 4, 0, 0, 0, 255, 0, 0, 0, 255, 0);
  return 1;
}

namespace {

// The cap with its label; its width, or -1 when the panel was refused.
s32 keycap(s32 row, s32 x, s32 y, s32 w, s32 h) {
  const char* label = lu_prompt_of(0, row);
  s32 size = 11;
  // The text width counts double to match w, and 0.3 of the height is kept as margin. In a cap of
  // 24 x 24 the margin is 7.2, so a label up to 8 wide fits.
  const auto fits = [&](s32 s) { return 0.3f * f32(h) + f32(2 * VxTextWidth(label, s)) <= f32(w); };
  if (!fits(11)) {
    size = 0;
    for (s32 s : {10, 9, 8})
      if (fits(s)) {
        size = s;
        break;
      }
    if (!size) {
      size = 8;
      // Not even size 8 fits, so the cap grows to an even width: a label 20 wide at height 24
      // needs 47.2 and gets 48.
      const f32 need = std::ceil(0.3f * f32(h) + f32(2 * VxTextWidth(label, 8)));
      if (!(need <= f32(LU_CAP_MAX))) return -1;  // wider than any cap: refused as the panel would be
      w = (s32(need) + 1) & ~1;
    }
  }
  if (!lu_cap_panel(row, x, y, w, h)) return -1;
  // The caller's text style and font are put back after the label, so a cap can be drawn in the
  // middle of other text.
  u8 style[VX_TEXT_STYLE_BYTES];
  memcpy(style, D_8028BDC0, sizeof style);
  const s32 font = D_803519D8;
  VxTextHighlightOff();
  VxTextAlignCentre();
  VxTextSetColours(255, 255, 255, 255, 255, 255);
  VxTextSetFont(size);
  VxTextPrint(label, (x + w / 2) / 2 - 1, (y + h / 2) / 2 + size / 2 - 2);
  memcpy(D_8028BDC0, style, sizeof style);
  D_803519D8 = font;
  return w;
}

}  // namespace

// A refused cap still returns the width asked for, so the caller's layout stays the same.
s32 lu_keycap(s32 row, s32 x, s32 y, s32 w, s32 h) {
  const s32 k = keycap(row, x, y, w, h);
  return k < 0 ? w : k;
}

s32 lu_foot_prompt(s32 row, const char* text, s32 x, s32 y) {
  const s32 width = VxTextWidth(text, 11);
  char line[TEXT + 8];
  snprintf(line, sizeof line, "%%ww%s", text ? text : "");
  VxTextSetFont(11);
  // For touch the text itself lies on one wide cap, with 6 half units of margin on both sides, and
  // no label is printed.
  if (hlv_input_prompt_mode() == 2) {
    lu_cap_panel(row, 2 * x - 6, 428, 2 * width + 12, 32);
    VxTextSetFont(11);
    VxTextPrint(line, x, y);
    return x + width;
  }
  const s32 cap_w = lu_keycap(row, 2 * x, 432, 24, 24);
  // The cap's width is in half units: 24 moves the text by 12 + 3 = 15.
  x += cap_w / 2 + 3;
  VxTextSetFont(11);
  VxTextPrint(line, x, y);
  return x + width;
}

// The image is known by its address alone. 0 tells the caller that no cap was drawn.
s32 lu_keycap_image(VxImage* image, s32 x, s32 y) {
  const s32 row = image == &D_8028D0B0 ? LU_ROW_A : image == &D_8028D0E0 ? LU_ROW_B : -1;
  if (row < 0) return 0;
  // Widened before the sign is changed, as the lowest 32-bit value has no positive counterpart.
  const s64 w = image->dw < 0 ? -s64(image->dw) : s64(image->dw);
  if (w > LU_CAP_MAX) return 0;  // no cap is that wide
  return keycap(row, x, y, s32(w), image->dh) >= 0 ? 1 : 0;
}

HLV_END
