/*
 * Measures, centres and edits the text of a text box. The box calls through a table of functions,
 * which VxTextBoxInit installs along with style 1. Text entry runs one step per call, driven by
 * key edges and the shared g_vxTypedChar, and its result says whether to go on.
 */
#include "gameb/frontend/textbox.h"

#include <cstdlib>
#include <cstring>

#include "gameb/frontend/phase.h"
#include "gameb/frontend/surf.h"
#include "gameb/net/net.h"
#include "gameb/platform/datalift.h"
#include "gameb/race/race.h"
#include "gameb/scene/sprfont.h"

VX_NS_BEGIN

namespace {
enum : int32_t { kEscape = 0x01, kReturn = 0x1C, kPadEnter = 0x9C, kF1 = 0x3B };

// Stops at the first byte below 32, so a line break ends the measurement like the terminator does.
// less narrows each glyph but not spaces: with less = 4, advances 12 and 10 add 8 and 6. The
// height starts from the box's present one and can only grow.
int32_t measure(VxTextBox* box, const VxSprGlyph* glyphs, int32_t less) {
  int32_t w = 0, h = box->height;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(box->text); *p >= 32; ++p) {
    if (*p == ' ') {
      w += VX_TEXT_SPACE;
      continue;
    }
    if (*p == 127 || *p >= VX_SPR_GLYPHS) continue;
    const VxSprGlyph& g = glyphs[*p];
    if (!g.advance || !g.height) continue;
    w += g.advance - less;
    if (g.height > h) h = g.height;
  }
  box->width = int16_t(w);
  box->height = int16_t(h);
  return w;
}
}  // namespace

// The initialisers go by position, so their order must match the declaration of VxTextBoxVtbl.
const VxTextBoxVtbl g_vxTextBoxVtbl = {
    VxTextBoxDeleteDtor,     VxTextBoxMeasureA,         VxTextBoxMeasureB,        VxSprFontDrawAt_100541B0,
    VxSprFontDraw_1005B2B0,  VxTextBoxEntryStep,        VxSprFontGlyphA_1005B730, vx_vthunk_VxRet0Std3_10054600,
    vx_vthunk_VxSprFontGlyphB_1005B7A0, VxUiTick_10054070, VxTextBoxCentreX,      VxSprFontDrawB_10054280,
};

void VxTextBoxInit(VxTextBox* box) {
  memset(box, 0, sizeof *box);
  box->vtbl = &g_vxTextBoxVtbl;
  box->style = 1;
}

void VxTextBoxDeleteDtor(VxTextBox* box, int32_t flag) {
  box->vtbl = &g_vxTextBoxVtbl;
  // Bit 0 asks for the memory too, so set it only for a box from the heap.
  if (flag & 1) free(box);
}

int32_t VxTextBoxMeasureA(VxTextBox* box) { return measure(box, g_aVxSprGlyphA, 0); }
int32_t VxTextBoxMeasureB(VxTextBox* box) { return measure(box, g_aVxSprGlyphB, 4); }

int32_t VxTextBoxCentreX(VxTextBox* box) {
  // Needs a current width, so measure first: left 100, right 300 and width 50 give x = 175.
  box->x = float(box->left) + (float(box->right - box->left) - float(box->width)) * 0.5f;
  return 1;
}

int32_t VxRet0Std3_10054600(int32_t, int32_t, int32_t) { return 0; }

int32_t VxUiTick_10054070(VxTextBox*, int32_t, int32_t) { return 1; }

void vx_text_copy(char* out, size_t size, const char* text) {
  if (!size) return;
  if (!text) text = "";
  // Keeps at most size - 1 characters, leaving room for the zero; memmove lets text overlap out.
  size_t n = strnlen(text, size - 1);
  memmove(out, text, n);
  out[n] = 0;
}

void vx_text_set(VxTextBox* box, const char* text) { vx_text_copy(box->text, sizeof box->text, text); }

// Returns -1 for cancel, 0 for accept and 1 to continue.
int8_t VxTextBoxEntryStep(VxTextBox* box) {
  if (g_5BB4) {
    // F1 to F4 select 4 to 7; the lowest one pressed wins.
    for (int32_t k = 0; k < 4; ++k) {
      if (!g_VxDikEdge[kF1 + k]) continue;
      VxSub1003D9A0(4 + k);
      VxSfxBankPlay(4 + k);
      g_track = 4 + k;
      break;
    }
  }
  if (g_VxDikEdge[kEscape]) {
    g_vxTypedChar = 0;
    return -1;
  }
  // An empty text cannot be accepted. While g_5BB4 is zero, any active input accepts as well as
  // the two Enter keys.
  if (box->text[0] && (g_VxDikEdge[kReturn] || g_VxDikEdge[kPadEnter] || (!g_5BB4 && VxInputAnyActive()))) {
    g_vxTypedChar = 0;
    return 0;
  }
  const int32_t c = g_vxTypedChar;
  if (!c) return 1;
  size_t len = strnlen(box->text, VX_TEXT_MAX - 1);
  if (c == 8) {
    if (len) box->text[len - 1] = 0;
    g_vxTypedChar = 0;
    return 1;
  }
  const uint8_t ch = VxCharMapLookup(c);
  if (!ch) return 1;  // stays pending
  g_vxTypedChar = 0;
  // Measured before the character is added, so a text just under max_width still takes one more.
  box->style == 3 ? box->vtbl->MeasureB(box) : box->vtbl->MeasureA(box);
  if (box->width < box->max_width && len < VX_TEXT_MAX - 1) {
    box->text[len] = char(ch);
    box->text[len + 1] = 0;
  }
  return 1;
}

VX_NS_END
