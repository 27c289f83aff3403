/*
 * Draws a text box's string by handing each glyph's sprite to the box's own vtable, and blits
 * rectangles of front-end images into the menu surface. The public text entries differ in font and
 * in where the pen starts, and share one loop. VxFontTexFreeAll releases the images and the
 * surface that the blits use.
 */
#include "gameb/scene/sprfont.h"

#include "app/vx_hooks.h"
#include "gameb/frontend/surf.h"
#include "gameb/frontend/textbox.h"

VX_NS_BEGIN

VxSprGlyph g_aVxSprGlyphA[VX_SPR_GLYPHS];
VxSprGlyph g_aVxSprGlyphB[VX_SPR_GLYPHS];
float g_077674;

namespace {
// Font A: characters up to 126, the glyph's advance, slot 6; font B:
// characters up to 'z', advance - 6, slot 8. The box's end operation runs
// at the final pen position while it is being edited.
int32_t draw(VxTextBox* box, float x, float y, bool font_b) {
  if (!box) return 0;
  plat_text_emit(box->text);
  const VxSprGlyph* glyphs = font_b ? g_aVxSprGlyphB : g_aVxSprGlyphA;
  // Any code below 32 ends the text, a line break as much as the terminating null.
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(box->text); *p >= 32; ++p) {
    if (*p == ' ') {
      x -= g_077674;
      continue;
    }
    // Characters outside the font are skipped without moving the pen, which also keeps the index
    // inside the 128-entry table.
    if (font_b ? *p > 'z' : *p >= 127) continue;
    const VxSprGlyph& g = glyphs[*p];
    // A glyph without a sprite draws nothing but still advances the pen.
    if (g.sprite != -1) {
      if (font_b)
        box->vtbl->GlyphB(box, g.sprite, int32_t(x), int32_t(y));
      else
        box->vtbl->GlyphA(box, g.sprite, int32_t(x), int32_t(y));
    }
    x += float(font_b ? g.advance - 6 : g.advance);
  }
  if (box->editing) box->vtbl->End(box, int32_t(x), int32_t(y));
  return 1;
}
}  // namespace

void VxSprFontDraw(int32_t x, int32_t y, int32_t image, const VxRect* r, int32_t flags) {
  if (image < 0 || image >= VX_UI_IMAGES || !r) return;
  if (image == 1 && lu_menu_pointer_hidden()) return;
  const VxSurf* s = g_img[image].surf;
  // An image of full menu width placed at the origin is offered to the backdrop hook first; a
  // nonzero answer means no blit follows.
  if (s && s->width == VX_MENU_ART_W && x == 0 && y == 0 && lu_menu_backdrop(x, y, image, r)) return;
  VxUiSprBlit(DAT_10ac5d84, x + lu_menu_ox(), y, s, r, flags);
}

int32_t VxSprFontDrawAt_100541B0(VxTextBox* box, int32_t x, int32_t y) { return draw(box, float(x), float(y), false); }
int32_t Text540D0::Draw(VxTextBox* box) { return box ? draw(box, box->x, box->y, false) : 0; }
int32_t Text54280::Draw(VxTextBox* box) { return box ? draw(box, box->x, box->y, true) : 0; }
int32_t VxSprFontDraw_1005B2B0(VxTextBox* box) { return Text540D0::Draw(box); }
int32_t VxSprFontDrawB_10054280(VxTextBox* box) { return Text54280::Draw(box); }

void VxFontTexFreeAll(void) {
  for (VxImgEntry& e : g_img) {
    VxSurfFree(e.surf);
    // VxSprFontDraw reads this pointer, so it must not keep naming a freed surface.
    e.surf = nullptr;
  }
  VxSurfFree(DAT_10ac5d84);
  DAT_10ac5d84 = nullptr;
}

VX_NS_END
